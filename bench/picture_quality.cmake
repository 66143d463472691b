# The converter's picture quality against a reference resample (run by hand).
add_executable(picture_quality ${CMAKE_CURRENT_LIST_DIR}/picture_quality.cpp)
target_link_libraries(picture_quality PRIVATE picture_convert PkgConfig::STB)
