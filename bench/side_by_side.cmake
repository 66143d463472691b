# vgakit next to OpenCV, stb_image and memcpy in one process. OpenCV (core and imgproc only,
# Debian libopencv-core-dev and libopencv-imgproc-dev) and stb_image (libstb-dev) are needed
# by this benchmark alone; without them it is not built.
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(OPENCV_CORE_LIBRARY opencv_core)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc)
find_path(STB_IMAGE_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
if(OPENCV_INCLUDE_DIR AND OPENCV_CORE_LIBRARY AND OPENCV_IMGPROC_LIBRARY AND STB_IMAGE_INCLUDE_DIR)
  add_executable(bench_side_by_side ${CMAKE_CURRENT_LIST_DIR}/side_by_side.cpp)
  target_include_directories(bench_side_by_side SYSTEM PRIVATE ${OPENCV_INCLUDE_DIR}
    ${STB_IMAGE_INCLUDE_DIR})
  target_compile_definitions(bench_side_by_side PRIVATE VGAKIT_ASSETS_DIR="${VGAKIT_ASSETS_DIR}")
  target_link_libraries(bench_side_by_side PRIVATE lib_filter lib_filtern2 lib_filter2 lib_filter3
    lib_filter_core lib_vector_path lib_bmp lib_screen256 lib_picture2 lib_vesa1 lib_video_mode shapes_paldemo shapes_rgbdemo host
    ${OPENCV_IMGPROC_LIBRARY} ${OPENCV_CORE_LIBRARY})
else()
  message(STATUS "bench_side_by_side: not built (needs OpenCV core and imgproc, and stb_image.h: "
                 "Debian libopencv-core-dev, libopencv-imgproc-dev, libstb-dev)")
endif()
