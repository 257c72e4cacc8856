# make-icon, the tool that draws the program's icon (tools/icon_picture.cpp), as a program of the
# build machine: the Windows build runs it for the program's icon, the page's build for the PNG
# files of its manifest.
#
#   missionfix_make_icon()   sets MISSIONFIX_MAKE_ICON (the tool) and MISSIONFIX_MAKE_ICON_DEPENDS
#                            (what a command that runs it depends on)
#
# In a build for this machine it is the make-icon of tools/. In a cross build (Windows, or the
# page's with emscripten) the tools of tools/ are programs of the target, which cannot run where
# the build runs, so the tool is built a second time for the build machine, with its own
# compiler, by the small project in tools/host/ from the same sources. An ExternalProject
# configures and builds that project from within this build, so that the plain `cmake --build` of
# docs/windows.md needs no step of its own; it runs on every build (and finds itself up to date
# in a moment), since only its own build knows when a source of the tool has changed.
function(missionfix_make_icon)
  if(NOT CMAKE_CROSSCOMPILING)
    set(MISSIONFIX_MAKE_ICON $<TARGET_FILE:make-icon> PARENT_SCOPE)
    set(MISSIONFIX_MAKE_ICON_DEPENDS make-icon PARENT_SCOPE)
    return()
  endif()
  include(ExternalProject)
  set(host_tools ${CMAKE_BINARY_DIR}/host-tools)
  if(CMAKE_HOST_WIN32)
    set(make_icon ${host_tools}/make-icon.exe)
  else()
    set(make_icon ${host_tools}/make-icon)
  endif()
  ExternalProject_Add(host-tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/host
    BINARY_DIR ${host_tools}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DMISSIONFIX_WERROR=${MISSIONFIX_WERROR}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${make_icon}
    INSTALL_COMMAND "")
  set(MISSIONFIX_MAKE_ICON ${make_icon} PARENT_SCOPE)
  set(MISSIONFIX_MAKE_ICON_DEPENDS host-tools ${make_icon} PARENT_SCOPE)
endfunction()
