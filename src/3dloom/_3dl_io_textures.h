// _3dl_io_textures — the texture part of a scene's life cycle, in the
// _3dl_io namespace beside loading and release: the materials' colour and
// environment textures and the particle sprites go to and from the texture
// manager as one set. Kept apart from the file I/O because it needs GL.
#pragma once

#include <string_view>

#include "3dloom/_3dl_format.h"

namespace loom_io {

using namespace loom_format;

// The frame-buffer texture stands in for a material whose TEXTNAME is this.
inline constexpr std::string_view FRAMEBUFFER_TEXTURE_NAME = "$framebuffer$.jpg";

// Loads every texture of SCENE from the directory PATH (PATH + "/" + name):
// colour textures with the material's filter, environment maps and particle
// sprites mipmapped. A file that cannot be read is fatal. Needs the GL context.
void _3DL_LOADTEXTURES(_3DL_SCENE& SCENE, std::string_view PATH);
// Drops the references _3DL_LOADTEXTURES took; the names stay in the records.
void _3DL_RELEASETEXTURES(_3DL_SCENE& SCENE);

}  // namespace loom_io
