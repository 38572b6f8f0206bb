# Rendering: texture manager, scene textures, the engine unit (objects, scenes,
# particles, flares, frame-buffer texture). Needs a GL context at run time.
add_library(nj_3dloom_render STATIC txman.cpp _3dloom.cpp _3dl_io_textures.cpp)
target_link_libraries(nj_3dloom_render PUBLIC nj_3dloom_data nj_gl nj_kivutils)
