# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (posix threads,
# so that std::thread and std::mutex exist). Used for the project and for the
# libraries it ships (packaging/win32/deps.sh). NIGHTJAR_WIN32_PREFIX, when set
# in the environment, is where those libraries were installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# GCC 12 warns of impossible 2 GB overlapping copies inside std::string when
# it inlines 32-bit string code (a known false alarm).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 $ENV{NIGHTJAR_WIN32_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Never the build machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "$ENV{NIGHTJAR_WIN32_PREFIX}/lib/pkgconfig:/usr/i686-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Every binary carries its own C and C++ run-time, so that it needs only the
# system's DLLs and the libraries shipped beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
