# The converter's picture quality against a reference resample (run by hand).
add_executable(picture_quality ${CMAKE_CURRENT_LIST_DIR}/picture_quality.cpp)
target_link_libraries(picture_quality PRIVATE picture_convert PkgConfig::STB)
target_compile_definitions(picture_quality PRIVATE
  VGAKIT_PHOTOGRAPHS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/photographs.sh")
