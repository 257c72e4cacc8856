# The page's build compiles nothing of the system door (cmake -P, after the core is linked):
# every dependency file the compiler wrote in the build folder BUILD names the sources and
# headers of one object, and none may be in SOURCE/platform/. A build without dependency files
# cannot show it, and fails too.
#
#   cmake -DBUILD=build-web -DSOURCE=. -P check_no_door.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE depfiles "${BUILD}/*.o.d")
if(NOT depfiles)
  message(FATAL_ERROR "no dependency files (*.o.d) in ${BUILD}: what the page's objects were made of cannot be told")
endif()
set(door "${SOURCE}/platform/")
set(objects 0)
foreach(depfile IN LISTS depfiles)
  file(READ "${depfile}" made_of)
  string(FIND "${made_of}" "${door}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the page's build reached the system door: ${depfile} names a file of ${door}")
  endif()
  math(EXPR objects "${objects} + 1")
endforeach()
message(STATUS "The page's ${objects} objects read nothing of ${door}")
