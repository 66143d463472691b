vgakit_test(picture_tests ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp LIBS lib_picture test_support)
