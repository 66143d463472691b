# VESA access without a pixel writer (vbefill brings its own).
add_library(lib_vesa1 STATIC ${CMAKE_CURRENT_LIST_DIR}/vesa1.cpp)
target_link_libraries(lib_vesa1 PUBLIC host)
