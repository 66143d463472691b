add_executable(vesa_bench ${CMAKE_CURRENT_LIST_DIR}/vesa_bench.cpp)
target_link_libraries(vesa_bench PRIVATE lib_picture2 benchmark::benchmark benchmark::benchmark_main)
