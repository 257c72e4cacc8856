# Cross-compiling with Debian's g++-i686-linux-gnu: the Linux program, tools and tests as
# 32-bit programs, linked statically, so that the shared code runs with 32-bit pointers and
# size_t, as it does in the Windows program that ships. The machines this project builds on run
# no 32-bit code, so every program of this build runs under qemu-i386-static (Debian's
# qemu-user-static), started as `qemu-i386-static PROGRAM`: CTest and the test discovery use
# the emulator below, and nothing depends on binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
