// The page's fixed-function GL: GL 1.1 and the GLU names the program uses,
// served on a WebGL 1 context with one shader pair (ffgl_shaders.h).
#pragma once

// The address of a served GL or GLU name (ffgl_names.h), or null: the
// page's libGL and libGLU tables and the WM module bind through it.
extern "C" void* ffgl_proc_address(const char* name);

// Binds the real GL the layer draws with through LOOKUP (a desktop GL
// library's GLES 2 names); the page's WebGL is linked and needs no binding.
// 0 when a name is missing.
extern "C" int ffgl_bind_backend(void* (*lookup)(const char* name));
