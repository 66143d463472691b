# One pass of the 256-colour shape demos at both canvas sizes, and each of its steps.
add_executable(bench_palshapes ${CMAKE_CURRENT_LIST_DIR}/palshapes.cpp)
target_link_libraries(bench_palshapes PRIVATE shapes_paldemo lib_filter lib_filtern2
  host benchmark::benchmark benchmark::benchmark_main)
