# Toolchain for the 32-bit x86 Linux build on an x86-64 Debian machine with
# gcc-multilib, g++-multilib and the :i386 library packages (setup.sh i386):
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake
#         -DNIGHTJAR_DATA_DIR=<host build folder>
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
# GCC 12 warns of impossible 2 GB overlapping copies inside std::string when
# it inlines 32-bit string code (a known false alarm); the 64-bit build keeps
# the warning.
set(CMAKE_CXX_FLAGS_INIT "-m32 -Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Libraries, CMake package files and pkg-config files of the i386 packages.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The machine runs i386 programs itself. In cross mode CMake only puts the
# path of a built program into a build or test command when an emulator is
# set, and gtest_discover_tests runs the test programs through it.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env)
