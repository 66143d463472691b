# The BIOS video mode set.
add_library(lib_video_mode STATIC ${CMAKE_CURRENT_LIST_DIR}/video_mode.cpp)
target_link_libraries(lib_video_mode PUBLIC host)
