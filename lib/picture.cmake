# The 256-colour screen routines shared by `picture` and `picture2`, and the header `picture`.
add_library(lib_screen256 STATIC ${CMAKE_CURRENT_LIST_DIR}/screen256.cpp)
target_link_libraries(lib_screen256 PUBLIC lib_record)
add_library(lib_picture STATIC ${CMAKE_CURRENT_LIST_DIR}/picture.cpp)
target_link_libraries(lib_picture PUBLIC lib_screen256)
