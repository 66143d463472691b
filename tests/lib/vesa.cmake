vgakit_test(vesa1_tests ${CMAKE_CURRENT_LIST_DIR}/vesa1_test.cpp LIBS test_support lib_vesa1)
vgakit_test(vesa_picture2_tests ${CMAKE_CURRENT_LIST_DIR}/vesa_picture2_test.cpp LIBS test_support lib_picture2 lib_vector_path)
