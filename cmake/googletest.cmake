# GoogleTest for the tests (tests/, tests/door/). Debian's libgtest-dev is built for the build
# machine only. A cross build (the i686 one, the Windows door's tests) finds none for its target
# and builds GoogleTest from the sources Debian ships beside it.
set(MISSIONFIX_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built with the build's compiler when no GoogleTest is found for it")
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(STATUS "GoogleTest: built from ${MISSIONFIX_GTEST_SOURCE}")
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW) # the settings below are kept by GoogleTest's option()
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${MISSIONFIX_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
include(GoogleTest)
