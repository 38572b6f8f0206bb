# The web build with Debian's emscripten: its own platform file, with the
# compilers wrapped so that every compile and link started later finds the
# node modules emscripten needs (tools/web/env.sh). NIGHTJAR_WEB_PREFIX, when
# set in the environment, is where zlib, Ogg and Vorbis were built for the web
# (packaging/web/deps.sh).
get_filename_component(_nj_web_tools "${CMAKE_CURRENT_LIST_DIR}/../tools/web" ABSOLUTE)
set(CMAKE_C_COMPILER "${_nj_web_tools}/nj-emcc" CACHE FILEPATH "emcc for the web build")
set(CMAKE_CXX_COMPILER "${_nj_web_tools}/nj-em++" CACHE FILEPATH "em++ for the web build")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(DEFINED ENV{NIGHTJAR_WEB_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{NIGHTJAR_WEB_PREFIX}")
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{NIGHTJAR_WEB_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
