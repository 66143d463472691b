# The loader's libFuzzer target, only when asked for and only with clang.
option(VGAKIT_FUZZ "Build the BMP loader's libFuzzer target (clang only)" OFF)
if(VGAKIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VGAKIT_FUZZ needs clang: configure with CXX=clang++")
  endif()
  add_executable(bmp_fuzz ${CMAKE_CURRENT_LIST_DIR}/bmp_fuzz.cpp)
  target_compile_options(bmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(bmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(bmp_fuzz PRIVATE lib_bmp pc)
  # Coverage feedback from the loader itself.
  target_compile_options(lib_bmp PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
endif()
