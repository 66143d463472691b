vgakit_test(filter2_tests ${CMAKE_CURRENT_LIST_DIR}/filter2_test.cpp
  LIBS lib_filter2 lib_filter3 test_support)
