vgakit_test(bmp_robust_tests ${CMAKE_CURRENT_LIST_DIR}/bmp_robust_test.cpp
  LIBS lib_bmp test_support)
