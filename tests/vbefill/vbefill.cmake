vgakit_test(vbefill_unit_tests ${CMAKE_CURRENT_LIST_DIR}/draw24pixel_test.cpp
  ${CMAKE_SOURCE_DIR}/vbefill/vbefill.cpp LIBS test_support vbefill_draw24)
vgakit_test(vbefill_tests ${CMAKE_CURRENT_LIST_DIR}/vbefill_test.cpp LIBS test_support)
add_dependencies(vbefill_tests vbefill)
