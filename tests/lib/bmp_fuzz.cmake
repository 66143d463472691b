# The loader's libFuzzer target, only when asked for and only with clang; ./test builds it
# and runs it on the seeds bmp_fuzz_seeds writes.
option(VGAKIT_FUZZ "Build the BMP loader's libFuzzer target (clang only)" OFF)
if(VGAKIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VGAKIT_FUZZ needs clang: configure with CXX=clang++")
  endif()
  # Every sanitizer report is a finding that ends the run.
  set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  add_executable(bmp_fuzz ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp)
  target_compile_options(bmp_fuzz PRIVATE ${fuzz_flags})
  target_link_options(bmp_fuzz PRIVATE ${fuzz_flags})
  target_link_libraries(bmp_fuzz PRIVATE lib_bmp host)
  # Coverage feedback from the loader itself.
  target_compile_options(lib_bmp PRIVATE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_executable(bmp_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz_seeds.cpp)
  set_target_properties(bmp_fuzz bmp_fuzz_seeds PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
