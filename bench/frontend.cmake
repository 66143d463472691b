add_executable(frontend_bench ${CMAKE_CURRENT_LIST_DIR}/frontend_bench.cpp)
target_link_libraries(frontend_bench PRIVATE pc benchmark::benchmark benchmark::benchmark_main)
vgakit_front_end_definitions(frontend_bench)
