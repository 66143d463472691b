# Reads guide/programs.json, the one place for what each program shows and the keys it takes,
# and the names of the kernels. Included by the top-level CMakeLists.txt before the programs;
# sets, for any part of the build that needs the texts (the C++ table below, a web page):
#
#   VGAKIT_GUIDE_PROGRAMS                 the programs' names, in the file's order
#   VGAKIT_GUIDE_<name>_<FIELD>           FIELD one of GROUP SHOWS KEYS KERNELS GALLERY_KEYS
#                                         GALLERY_SCREEN SUMMARY EXIT_STATUS FILES (empty when
#                                         the file has none)
#   VGAKIT_GUIDE_TOOLS                    the tools' names (host commands with a usage of their
#                                         own, each with a manual page), in the file's order
#   VGAKIT_GUIDE_KERNEL_COUNT             the number of kernel names
#   VGAKIT_GUIDE_KERNEL_<k>               the name of kernel k
#
# and writes ${CMAKE_BINARY_DIR}/guide/guide_data.cpp, the same texts as a C++ table.
set(VGAKIT_GUIDE_FILE ${CMAKE_SOURCE_DIR}/guide/programs.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VGAKIT_GUIDE_FILE})
file(READ ${VGAKIT_GUIDE_FILE} vgakit_guide_json)

set(VGAKIT_GUIDE_FIELDS group shows keys kernels gallery_keys gallery_screen summary exit_status files
    other_mode)
set(VGAKIT_GUIDE_PROGRAMS "")
string(JSON vgakit_guide_count LENGTH "${vgakit_guide_json}" programs)
math(EXPR vgakit_guide_last "${vgakit_guide_count} - 1")
foreach(i RANGE ${vgakit_guide_last})
  string(JSON name GET "${vgakit_guide_json}" programs ${i} name)
  list(APPEND VGAKIT_GUIDE_PROGRAMS ${name})
  foreach(field ${VGAKIT_GUIDE_FIELDS})
    string(TOUPPER ${field} upper)
    string(JSON value ERROR_VARIABLE missing GET "${vgakit_guide_json}" programs ${i} ${field})
    if(missing)
      set(value "")
    endif()
    set(VGAKIT_GUIDE_${name}_${upper} "${value}")
  endforeach()
endforeach()
string(JSON VGAKIT_GUIDE_KERNEL_COUNT LENGTH "${vgakit_guide_json}" kernels)
math(EXPR vgakit_guide_last "${VGAKIT_GUIDE_KERNEL_COUNT} - 1")
foreach(k RANGE ${vgakit_guide_last})
  string(JSON VGAKIT_GUIDE_KERNEL_${k} GET "${vgakit_guide_json}" kernels ${k})
endforeach()

set(VGAKIT_GUIDE_TOOLS "")
string(JSON vgakit_guide_tool_count ERROR_VARIABLE missing LENGTH "${vgakit_guide_json}" tools)
if(missing)
  set(vgakit_guide_tool_count 0)
endif()

# A C++ string literal for `text` (null for an empty text).
function(vgakit_guide_literal out text)
  if(text STREQUAL "")
    set(${out} "nullptr" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(vgakit_guide_rows "")
set(vgakit_guide_screens "")
set(i 0)
foreach(name ${VGAKIT_GUIDE_PROGRAMS})
  set(row "    {\"${name}\"")
  foreach(field ${VGAKIT_GUIDE_FIELDS})
    string(TOUPPER ${field} upper)
    vgakit_guide_literal(literal "${VGAKIT_GUIDE_${name}_${upper}}")
    string(APPEND row ",\n     ${literal}")
  endforeach()
  # Its screens, in order (the filter demos): an array of texts and their number.
  string(JSON screen_count ERROR_VARIABLE missing LENGTH "${vgakit_guide_json}" programs ${i} screens)
  if(missing OR screen_count EQUAL 0)
    string(APPEND row ",\n     nullptr, 0")
  else()
    string(APPEND vgakit_guide_screens "const char* const kScreens${i}[] = {")
    math(EXPR last_screen "${screen_count} - 1")
    foreach(j RANGE ${last_screen})
      string(JSON screen GET "${vgakit_guide_json}" programs ${i} screens ${j})
      vgakit_guide_literal(screen "${screen}")
      string(APPEND vgakit_guide_screens "${screen}, ")
    endforeach()
    string(APPEND vgakit_guide_screens "};\n")
    string(APPEND row ",\n     kScreens${i}, ${screen_count}")
  endif()
  # Its key legend and its modes: pairs of texts (keys, what they do; a key, the mode it
  # leaves the program in), flattened into an array, and the number of pairs.
  foreach(pairs legend modes)
    string(JSON pair_count ERROR_VARIABLE missing LENGTH "${vgakit_guide_json}" programs ${i} ${pairs})
    if(missing OR pair_count EQUAL 0)
      string(APPEND row ",\n     nullptr, 0")
      continue()
    endif()
    string(APPEND vgakit_guide_screens "const char* const k_${pairs}${i}[] = {")
    math(EXPR last_pair "${pair_count} - 1")
    foreach(j RANGE ${last_pair})
      foreach(side 0 1)
        string(JSON text GET "${vgakit_guide_json}" programs ${i} ${pairs} ${j} ${side})
        vgakit_guide_literal(text "${text}")
        string(APPEND vgakit_guide_screens "${text}, ")
      endforeach()
    endforeach()
    string(APPEND vgakit_guide_screens "};\n")
    string(APPEND row ",\n     k_${pairs}${i}, ${pair_count}")
  endforeach()
  string(APPEND vgakit_guide_rows "${row}},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(vgakit_guide_kernels "")
foreach(k RANGE ${vgakit_guide_last})
  vgakit_guide_literal(literal "${VGAKIT_GUIDE_KERNEL_${k}}")
  string(APPEND vgakit_guide_kernels "    ${literal},\n")
endforeach()
# Each tool: its texts, and its options as {option, meaning} rows ending in a null row.
set(vgakit_guide_tool_options "")
set(vgakit_guide_tools "")
if(vgakit_guide_tool_count GREATER 0)
  math(EXPR vgakit_guide_last_tool "${vgakit_guide_tool_count} - 1")
  foreach(i RANGE ${vgakit_guide_last_tool})
    string(JSON name GET "${vgakit_guide_json}" tools ${i} name)
    list(APPEND VGAKIT_GUIDE_TOOLS ${name})
    set(row "    {\"${name}\"")
    foreach(field summary synopsis description exit_status)
      string(JSON value GET "${vgakit_guide_json}" tools ${i} ${field})
      vgakit_guide_literal(literal "${value}")
      string(APPEND row ",\n     ${literal}")
    endforeach()
    string(APPEND vgakit_guide_tools "${row},\n     kToolOptions${i}},\n")
    string(APPEND vgakit_guide_tool_options "const ToolOption kToolOptions${i}[] = {\n")
    string(JSON option_count LENGTH "${vgakit_guide_json}" tools ${i} options)
    if(option_count GREATER 0)
      math(EXPR last_option "${option_count} - 1")
      foreach(j RANGE ${last_option})
        string(JSON option GET "${vgakit_guide_json}" tools ${i} options ${j} 0)
        string(JSON meaning GET "${vgakit_guide_json}" tools ${i} options ${j} 1)
        vgakit_guide_literal(option "${option}")
        vgakit_guide_literal(meaning "${meaning}")
        string(APPEND vgakit_guide_tool_options "    {${option}, ${meaning}},\n")
      endforeach()
    endif()
    string(APPEND vgakit_guide_tool_options "    {nullptr, nullptr}};\n")
  endforeach()
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/guide/guide_data.cpp CONTENT [[
// Generated by cmake/guide.cmake from guide/programs.json; edit that file instead.
#include <iterator>

#include "guide/guide.h"

namespace vgakit::guide {

namespace {
@vgakit_guide_screens@}  // namespace

const Program kPrograms[] = {
@vgakit_guide_rows@};
const int kProgramCount = int(std::size(kPrograms));

namespace {
@vgakit_guide_tool_options@}  // namespace

const Tool kTools[] = {
@vgakit_guide_tools@    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
const int kToolCount = int(std::size(kTools)) - 1;

const char* const kKernelNames[] = {
@vgakit_guide_kernels@};
static_assert(std::size(kKernelNames) == kKernelCount, "one name for each kernel of the table");

}  // namespace vgakit::guide
]] @ONLY)
