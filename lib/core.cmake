# The picture record with the frame-buffer pointer, and the shared kernel table.
add_library(lib_record STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_buffer.cpp)
target_link_libraries(lib_record PUBLIC host)
add_library(lib_filters_table INTERFACE)  # the table is a constant in its header
