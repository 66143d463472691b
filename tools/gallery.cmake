# makegallery makes the screenshots and the kernels' contact sheet in docs/ from the
# programs; they are committed, and `ninja gallery` makes them again. It runs the programs
# on the build host, so a cross build (the browser's) leaves it out.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(OpenMP REQUIRED)
  add_executable(makegallery ${CMAKE_CURRENT_LIST_DIR}/gallery.cpp)
  target_link_libraries(makegallery PRIVATE
    vgakit_guide host PNG::PNG imagequant_call OpenMP::OpenMP_CXX)
  add_custom_target(gallery
    COMMAND makegallery $<TARGET_FILE_DIR:kernelshow> ${VGAKIT_ASSETS_DIR} ${CMAKE_SOURCE_DIR}/docs
    DEPENDS makegallery ${VGAKIT_GUIDE_PROGRAMS}
    COMMENT "Making the gallery in docs/ from the programs" VERBATIM)
endif()
