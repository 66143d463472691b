vgakit_test(bmp_assets_tests ${CMAKE_CURRENT_LIST_DIR}/bmp_assets_test.cpp
  LIBS lib_bmp test_support)
target_compile_definitions(bmp_assets_tests PRIVATE DRAWASSETS="$<TARGET_FILE:drawassets>")
add_dependencies(bmp_assets_tests drawassets)
