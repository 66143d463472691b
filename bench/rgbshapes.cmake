add_executable(bench_rgbshapes ${CMAKE_CURRENT_LIST_DIR}/rgbshapes.cpp)
target_link_libraries(bench_rgbshapes PRIVATE shapes_rgbdemo lib_picture2 lib_filter2 lib_filter3
  host benchmark::benchmark benchmark::benchmark_main)
