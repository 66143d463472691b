# gradmag1's edge screen against the photograph's own edges (run by hand; fetches photographs).
add_executable(palette_edges ${CMAKE_CURRENT_LIST_DIR}/palette_edges.cpp)
target_link_libraries(palette_edges PRIVATE PkgConfig::STB)
target_compile_definitions(palette_edges PRIVATE
  VGAKIT_GRADMAG1="$<TARGET_FILE:gradmag1>"
  VGAKIT_PHOTOGRAPHS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/photographs.sh")
add_dependencies(palette_edges gradmag1)
