# What a program of your own shows and its keys (its guide entry), for its --help and the
# browser page's list: read by vgakit_add_program in vgakit's tree (kit/) and from the
# installed kit (vgakitConfig.cmake), so that both take a program's texts from one place.
#
#   vgakit_program_texts(NAME SHOWS KEYS)
#
# The entry is the one named NAME in programs.json beside the calling CMakeLists.txt
# ({"programs": [{"name": ..., "shows": ..., "keys": ...}, ...]}), or else the SHOWS and KEYS
# given to vgakit_add_program; texts in both places are refused. With neither, a warning
# says so and the program gets a default entry. Sets, in the caller:
#
#   VGAKIT_PROGRAM_SHOWS, VGAKIT_PROGRAM_KEYS   the texts
#   VGAKIT_PROGRAM_ENTRY                        the entry as JSON
#
#   vgakit_program_entry(OUT NAME SHOWS KEYS)
#
# sets OUT to the guide entry {"name": NAME, "shows": SHOWS, "keys": KEYS} as JSON.
#
#   vgakit_program_text_definitions(TARGET SHOWS KEYS)
#
# gives TARGET's main() (kit/main.cpp) the texts, as VGAKIT_PROGRAM_SHOWS and
# VGAKIT_PROGRAM_KEYS.
function(vgakit_program_texts name shows keys)
  set(file ${CMAKE_CURRENT_SOURCE_DIR}/programs.json)
  set(entry "")
  if(EXISTS ${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} json)
    string(JSON count ERROR_VARIABLE bad LENGTH "${json}" programs)
    if(bad)
      message(FATAL_ERROR "${file} is not a guide ({\"programs\": [...]}): ${bad}")
    endif()
    set(i 0)
    while(i LESS count)
      string(JSON entry_name ERROR_VARIABLE bad GET "${json}" programs ${i} name)
      if(entry_name STREQUAL name)
        string(JSON entry GET "${json}" programs ${i})
        break()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
  endif()
  if(entry)
    if(NOT "${shows}${keys}" STREQUAL "")
      message(FATAL_ERROR "vgakit_add_program(${name}): its texts are both in SHOWS and KEYS "
                          "and in ${file}; keep them in one place")
    endif()
    foreach(field shows keys)
      string(JSON ${field} ERROR_VARIABLE bad GET "${entry}" ${field})
      if(bad)
        set(${field} "")
      endif()
    endforeach()
  else()
    if("${shows}${keys}" STREQUAL "")
      message(WARNING "vgakit_add_program(${name}) has no guide entry: its --help and the "
                      "page's list say only its name. Add {\"name\": \"${name}\", \"shows\": "
                      "\"...\", \"keys\": \"...\"} to the programs of ${file}, or give SHOWS "
                      "and KEYS.")
      set(shows "${name}, a program of your own (no guide entry yet).")
    endif()
    vgakit_program_entry(entry ${name} "${shows}" "${keys}")
  endif()
  set(VGAKIT_PROGRAM_SHOWS "${shows}" PARENT_SCOPE)
  set(VGAKIT_PROGRAM_KEYS "${keys}" PARENT_SCOPE)
  set(VGAKIT_PROGRAM_ENTRY "${entry}" PARENT_SCOPE)
endfunction()

function(vgakit_program_text_definitions target shows keys)
  foreach(field shows keys)
    string(REPLACE "\\" "\\\\" text "${${field}}")
    string(REPLACE "\"" "\\\"" text "${text}")
    # A ';' as the C string's escape: CMake would split a compile definition there.
    string(REPLACE ";" "\\073" text "${text}")
    string(TOUPPER ${field} upper)
    target_compile_definitions(${target} PRIVATE VGAKIT_PROGRAM_${upper}="${text}")
  endforeach()
endfunction()

function(vgakit_program_entry out name shows keys)
  set(entry "{}")
  foreach(field name shows keys)
    set(text "${${field}}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(JSON entry SET "${entry}" ${field} "\"${text}\"")
  endforeach()
  set(${out} "${entry}" PARENT_SCOPE)
endfunction()
