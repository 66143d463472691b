vgakit_test(bmp_tests ${CMAKE_CURRENT_LIST_DIR}/bmp_test.cpp LIBS lib_bmp test_support)
