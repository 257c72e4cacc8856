# make-icon and the libraries it is made of: the land palette, the icon's scene, and the writers
# of the icon file and of PNG files. They need nothing of the program but text/little_endian.h,
# so that a cross build can build the tool for the build machine from here too
# (tools/host/CMakeLists.txt).
set(missionfix_root ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(missionfix_land_palette STATIC ${CMAKE_CURRENT_LIST_DIR}/land_palette.cpp)
target_include_directories(missionfix_land_palette PUBLIC ${missionfix_root})

add_library(missionfix_icon STATIC
  ${CMAKE_CURRENT_LIST_DIR}/icon_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_file.cpp
)
target_link_libraries(missionfix_icon PUBLIC missionfix_land_palette)

add_executable(make-icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_link_libraries(make-icon PRIVATE missionfix_icon)
