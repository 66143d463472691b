# The header `picture2`: the 256-colour screen with the banked true-colour screen.
add_library(lib_picture2 STATIC ${CMAKE_CURRENT_LIST_DIR}/picture2.cpp)
target_link_libraries(lib_picture2 PUBLIC lib_screen256 lib_vesa1 PRIVATE lib_vector_path)
