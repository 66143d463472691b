# The true-colour filters: filter2 allocates the destination, filter3 writes the caller's.
# Both run on the pixel loop of filter_rgb_core.
add_library(lib_filter_rgb_core STATIC ${CMAKE_CURRENT_LIST_DIR}/filter_rgb_core.cpp)
target_link_libraries(lib_filter_rgb_core PUBLIC pc lib_filters_table)
# The hot loop: vectorised at O3 whatever the build type.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/filter_rgb_core.cpp
  PROPERTIES COMPILE_OPTIONS -O3)
add_library(lib_filter2 STATIC ${CMAKE_CURRENT_LIST_DIR}/filter2.cpp)
target_link_libraries(lib_filter2 PUBLIC lib_record lib_filters_table PRIVATE lib_filter_rgb_core)
add_library(lib_filter3 STATIC ${CMAKE_CURRENT_LIST_DIR}/filter3.cpp)
target_link_libraries(lib_filter3 PUBLIC lib_record lib_filters_table PRIVATE lib_filter_rgb_core)
