# The kinds of target the tree is made of, one function each, so that every folder's
# CMakeLists.txt says only what is particular to its targets:
#
#   vgakit_library(NAME TYPE SOURCES... [PUBLIC libs...] [PRIVATE libs...])
#   vgakit_program(NAME SOURCES... [LIBS libs...] [MAIN source] [NOT_INSTALLED])
#   vgakit_tool(NAME SOURCES... [LIBS libs...] [INSTALL])
#   vgakit_test(NAME SOURCES... [LIBS libs...] [NEEDS targets...])
#   vgakit_benchmark(NAME SOURCES... [LIBS libs...] [BY_HAND])
#   vgakit_fuzzer(NAME SOURCES... LIBS libs... INSTRUMENT library SEEDS sources... [SEED_LIBS libs...])
#   vgakit_front_end(NAME ENTRY source)
#   vgakit_front_end_module(NAME SOURCES... [LIBS libs...] MODULE source)
#   vgakit_front_end_definitions(TARGET_OR_SOURCE...)
#   vgakit_manual_pages(PAGE... [COMPONENT component])
#
# Every executable but the benchmarks runs from build/bin, where the programs, the tests and
# ./test look for each other (VGAKIT_BIN_DIR).

# Sources include the tree's headers by their folder ("lib/bmp.h", "machine/dos.h"), but no
# target sees the whole tree: the include root of a folder is a directory of the build tree
# holding only a link to that folder, under the folder's own path, and a library gives its
# folder's root to what links it. A target finds the headers of its own folder and of the
# libraries it links, and a header of any other (a library it may not use) is not found: the
# build fails. docs/architecture.md lists the roots and what each may include.
function(vgakit_include_root out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include_roots/${key})
  if(NOT IS_SYMLINK ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(vgakit_library name type)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} ${type} ${L_UNPARSED_ARGUMENTS})
  vgakit_include_root(root)
  if(type STREQUAL INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  else()
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  endif()
endfunction()

# vgakit_tool: an executable of the tree with a main() of its own (vgakit-picture, the
# build's generators), in build/bin; INSTALL puts it in PREFIX/bin too. The other kinds of
# executable below are tools with more.
function(vgakit_tool name)
  cmake_parse_arguments(T "INSTALL" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  vgakit_include_root(root)
  target_include_directories(${name} PRIVATE ${root})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(T_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# The front-end modules, loaded at run time, take what they need of the host from the program:
# it exports that, and is built after them.
function(vgakit_program_takes_front_ends name)
  target_link_options(${name} PRIVATE
    "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/host/front_end_exports.list")
  get_property(modules GLOBAL PROPERTY VGAKIT_FRONT_END_MODULES)
  if(modules)
    add_dependencies(${name} ${modules})
  endif()
endfunction()

# vgakit_program: one DOS program, its SOURCES defining dos_main(), linked with LIBS. The host
# supplies main() (host/entry.cpp, which gives --help the guide's texts for NAME; MAIN another
# one, as the kit's programs have); it installs to PREFIX/bin unless NOT_INSTALLED (the test
# programs, the examples).
# In the browser build all programs go into one module: each is an object library whose
# dos_main is renamed vgakit_main_NAME, and host/web links them with a table of the names.
function(vgakit_program name)
  cmake_parse_arguments(P "NOT_INSTALLED" "MAIN" "LIBS" ${ARGN})
  if(EMSCRIPTEN)
    add_library(${name} OBJECT ${P_UNPARSED_ARGUMENTS})
    vgakit_include_root(root)
    target_include_directories(${name} PRIVATE ${root})
    target_compile_definitions(${name} PRIVATE dos_main=vgakit_main_${name})
    target_link_libraries(${name} PRIVATE host_run ${P_LIBS})
    set_property(GLOBAL APPEND PROPERTY VGAKIT_PROGRAMS ${name})
    return()
  endif()
  if(NOT P_MAIN)
    set(P_MAIN ${CMAKE_SOURCE_DIR}/host/entry.cpp)
  endif()
  if(NOT P_NOT_INSTALLED)
    set(installed INSTALL)
  endif()
  vgakit_tool(${name} ${P_UNPARSED_ARGUMENTS} ${P_MAIN}
    LIBS host_run vgakit_program_help ${P_LIBS} ${installed})
  target_compile_definitions(${name} PRIVATE VGAKIT_PROGRAM="${name}")
  vgakit_program_takes_front_ends(${name})
endfunction()

# vgakit_test: a GoogleTest binary registered with CTest, built after the programs it runs
# (NEEDS). Its sources find their own headers from the top ("tests/support/run_program.h"),
# and are told where the programs (VGAKIT_BIN_DIR), the sample pictures and the source tree
# are.
function(vgakit_test name)
  cmake_parse_arguments(T "" "" "LIBS;NEEDS" ${ARGN})
  vgakit_tool(${name} ${T_UNPARSED_ARGUMENTS} LIBS ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE VGAKIT_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VGAKIT_ASSETS_DIR="${VGAKIT_ASSETS_DIR}" VGAKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_NEEDS)
    add_dependencies(${name} ${T_NEEDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# vgakit_benchmark: a Google Benchmark binary, built by ./test and run by hand; BY_HAND for
# one with a main() of its own.
function(vgakit_benchmark name)
  cmake_parse_arguments(B "BY_HAND" "" "LIBS" ${ARGN})
  if(NOT B_BY_HAND)
    list(APPEND B_LIBS benchmark::benchmark benchmark::benchmark_main)
  endif()
  vgakit_tool(${name} ${B_UNPARSED_ARGUMENTS} LIBS ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_definitions(${name} PRIVATE VGAKIT_ASSETS_DIR="${VGAKIT_ASSETS_DIR}")
endfunction()

# vgakit_fuzzer (VGAKIT_FUZZ, clang): the libFuzzer target NAME on the library INSTRUMENT,
# which is compiled for coverage feedback and the sanitizers too, and NAME_seeds, which
# writes its first inputs from SEEDS; ./test runs both. Every sanitizer report is a finding
# that ends the run.
function(vgakit_fuzzer name)
  cmake_parse_arguments(F "" "INSTRUMENT" "LIBS;SEEDS;SEED_LIBS" ${ARGN})
  set(checks address,undefined -fno-sanitize-recover=undefined)
  vgakit_tool(${name} ${F_UNPARSED_ARGUMENTS} LIBS ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,${checks})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${checks})
  target_compile_options(${F_INSTRUMENT} PRIVATE -fsanitize=fuzzer-no-link,${checks})
  vgakit_tool(${name}_seeds ${F_SEEDS} LIBS ${F_SEED_LIBS})
  foreach(t ${name} ${name}_seeds)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
  endforeach()
endfunction()

# vgakit_front_end: the front end NAME's ENTRY (its FrontEndEntry NAME_front_end_entry, part
# of host), which host/front_end_table.cpp lists; it is there whether the front end is built
# or not, to say what building it needs.
function(vgakit_front_end name)
  cmake_parse_arguments(F "" "ENTRY" "" ${ARGN})
  target_sources(host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${F_ENTRY})
endfunction()

# vgakit_front_end_module: the front end NAME built from SOURCES as the object library
# host_NAME (position-independent; tests link it directly) and, with the unit MODULE that
# defines the module's entry, the module vgakit-NAME.so. The module goes to lib/vgakit beside
# bin/, in the build tree as in the install, where host/front_end_modules.cpp looks for it;
# the programs give it what it needs of the host from their own symbols
# (host/front_end_exports.list). VGAKIT_HAVE_<NAME> tells the tests that it is built.
function(vgakit_front_end_module name)
  cmake_parse_arguments(F "" "MODULE" "SOURCES;LIBS" ${ARGN})
  vgakit_library(host_${name} OBJECT ${F_SOURCES} PUBLIC ${F_LIBS} host_front_end_support)
  set_target_properties(host_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(vgakit-${name} MODULE ${F_MODULE})
  target_link_libraries(vgakit-${name} PRIVATE host_${name} host_front_end_support)
  set_target_properties(vgakit-${name} PROPERTIES PREFIX "" OUTPUT_NAME vgakit-${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/vgakit)
  install(TARGETS vgakit-${name} LIBRARY DESTINATION lib/vgakit)
  set_property(GLOBAL APPEND PROPERTY VGAKIT_FRONT_END_MODULES vgakit-${name})
  string(TOUPPER ${name} upper)
  set_property(GLOBAL APPEND PROPERTY VGAKIT_FRONT_END_DEFINITIONS VGAKIT_HAVE_${upper})
endfunction()

# vgakit_front_end_definitions: VGAKIT_HAVE_WINDOW / VGAKIT_HAVE_TERMINAL for the front ends
# that are built, given only to these targets, or to these source files of the calling
# directory.
function(vgakit_front_end_definitions)
  get_property(definitions GLOBAL PROPERTY VGAKIT_FRONT_END_DEFINITIONS)
  foreach(item ${ARGN})
    if(TARGET ${item})
      target_compile_definitions(${item} PRIVATE ${definitions})
    else()
      set_property(SOURCE ${item} APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
    endif()
  endforeach()
endfunction()

# vgakit_manual_pages: manual pages (NAME.SECTION, in the source tree or made by the build in
# the calling directory), gzipped by the default target and installed to man/manSECTION, as
# Debian keeps them; in the install component COMPONENT (default: vgakit's).
function(vgakit_manual_pages)
  cmake_parse_arguments(M "" "COMPONENT" "" ${ARGN})
  if(NOT M_COMPONENT)
    set(M_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  foreach(page ${M_UNPARSED_ARGUMENTS})
    get_filename_component(page ${page} ABSOLUTE)
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
    set(gzipped ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${gzipped} COMMAND gzip -9n -c ${page} > ${gzipped}
                       DEPENDS ${page})
    add_custom_target(manual_${name} ALL DEPENDS ${gzipped})
    install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${M_COMPONENT})
  endforeach()
endfunction()
