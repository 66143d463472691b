# The true-colour filters: filter2 allocates the destination, filter3 writes the caller's.
# Both run on the pixel loop of filter_core, as the 256-colour filters do.
add_library(lib_filter2 STATIC ${CMAKE_CURRENT_LIST_DIR}/filter2.cpp)
target_link_libraries(lib_filter2 PUBLIC lib_record lib_filters_table PRIVATE lib_filter_core)
add_library(lib_filter3 STATIC ${CMAKE_CURRENT_LIST_DIR}/filter3.cpp)
target_link_libraries(lib_filter3 PUBLIC lib_record lib_filters_table PRIVATE lib_filter_core)
