# Rendering: texture manager, scene textures, the engine unit (objects, scenes,
# particles, flares, frame-buffer texture). Needs a GL context at run time.
set(NJ_RENDER_SOURCES txman.cpp)
foreach(extra _3dloom.cpp _3dl_io_textures.cpp)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${extra})
    list(APPEND NJ_RENDER_SOURCES ${extra})
  endif()
endforeach()
add_library(nj_3dloom_render STATIC ${NJ_RENDER_SOURCES})
target_link_libraries(nj_3dloom_render PUBLIC nj_3dloom_data nj_gl nj_kivutils)
