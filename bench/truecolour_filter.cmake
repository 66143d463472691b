add_executable(bench_truecolour_filter ${CMAKE_CURRENT_LIST_DIR}/truecolour_filter.cpp)
target_link_libraries(bench_truecolour_filter PRIVATE lib_filter2 lib_filter3 host
  benchmark::benchmark benchmark::benchmark_main)
