# The pixel loop of all four filter headers, and the two 256-colour filters: the allocating
# and the caller-prepared form.
# Which vector loops run, shared with the true-colour screen copy.
add_library(lib_vector_path STATIC ${CMAKE_CURRENT_LIST_DIR}/vector_path.cpp)
target_link_libraries(lib_vector_path PUBLIC vgakit_util)
add_library(lib_filter_core STATIC ${CMAKE_CURRENT_LIST_DIR}/filter_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_rows.cpp)
target_link_libraries(lib_filter_core PUBLIC lib_record lib_filters_table lib_vector_path)
# The hot loop: vectorised at O3 whatever the build type.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/filter_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_rows.cpp PROPERTIES COMPILE_OPTIONS -O3)
add_library(lib_filter STATIC ${CMAKE_CURRENT_LIST_DIR}/filter.cpp)
target_link_libraries(lib_filter PUBLIC lib_record lib_filters_table PRIVATE lib_filter_core)
add_library(lib_filtern2 STATIC ${CMAKE_CURRENT_LIST_DIR}/filtern2.cpp)
target_link_libraries(lib_filtern2 PUBLIC lib_record lib_filters_table PRIVATE lib_filter_core)
