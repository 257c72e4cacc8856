# The Windows door's tests (tests/door/): the cross compiler of the shipped program in its
# variant with POSIX threads. GoogleTest on Windows needs std::mutex, which GCC 12's variant
# with Win32 threads, the one the program ships from, does not have; the door itself uses no
# threads, and its sources and flags are the program's.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
