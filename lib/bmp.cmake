# The BMP loader.
add_library(lib_bmp STATIC ${CMAKE_CURRENT_LIST_DIR}/bmp.cpp ${CMAKE_CURRENT_LIST_DIR}/bmp_status.cpp)
target_link_libraries(lib_bmp PUBLIC lib_record)
