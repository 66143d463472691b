add_executable(filter_bench ${CMAKE_CURRENT_LIST_DIR}/filter_bench.cpp)
target_link_libraries(filter_bench PRIVATE lib_filter lib_filtern2 lib_filter_core host
  benchmark::benchmark benchmark::benchmark_main)
