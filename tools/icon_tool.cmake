# The libraries of the program's icon: the land palette, the icon's scene and the writer of the
# icon file. They need nothing of the program but text/little_endian.h, so that a cross build
# can build them for the build machine from here too (tools/host/CMakeLists.txt).
set(missionfix_root ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(missionfix_land_palette STATIC ${CMAKE_CURRENT_LIST_DIR}/land_palette.cpp)
target_include_directories(missionfix_land_palette PUBLIC ${missionfix_root})

add_library(missionfix_icon STATIC
  ${CMAKE_CURRENT_LIST_DIR}/icon_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_picture.cpp
)
target_link_libraries(missionfix_icon PUBLIC missionfix_land_palette)

# make-icon, which writes the icon file and PNG files of the scene, and the PNG writer. The PNG
# files are compressed by zlib (Debian's zlib1g-dev), a library of the build machine: make-icon
# runs only where the build runs, and no program that ships links it.
function(missionfix_add_make_icon)
  find_package(ZLIB REQUIRED)
  add_library(missionfix_png STATIC ${missionfix_root}/tools/png_file.cpp)
  target_link_libraries(missionfix_png PUBLIC missionfix_icon PRIVATE ZLIB::ZLIB)

  add_executable(make-icon ${missionfix_root}/tools/make_icon.cpp)
  target_link_libraries(make-icon PRIVATE missionfix_png)
endfunction()
