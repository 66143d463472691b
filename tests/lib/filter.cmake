vgakit_test(filter_tests ${CMAKE_CURRENT_LIST_DIR}/filter_test.cpp
  LIBS lib_filter lib_filtern2 test_support)
vgakit_test(filter_paths_tests ${CMAKE_CURRENT_LIST_DIR}/filter_paths_test.cpp
  LIBS lib_filter_core test_support)
