// What each program shows and the keys it takes, and the names of the kernels of the table:
// the texts of guide/programs.json, compiled in (cmake/guide.cmake generates the table).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/filters_table.h"

namespace vgakit::guide {

struct Program {
  const char* name;
  const char* group;           // Image filters, Shapes, Fill test, Examples
  const char* shows;           // what the program shows, one or two sentences
  const char* keys;            // the keys it takes
  const char* kernels;         // how it uses the kernel table; null: no --list-kernels
  const char* gallery_keys;    // the key script of its gallery screenshot
  const char* gallery_screen;  // which --record screenshot that is ("0003")
  const char* summary;         // a few words for the manual page's NAME line
  const char* exit_status;     // the program's own statuses
  const char* files;           // the picture it reads; null: none
  const char* other_mode;      // the shape demos: the mode any key but theirs leaves them in
  const char* const* screens;  // the filter demos: what each screen shows, in order
  int screen_count;            // 0: a program whose screens are not a fixed sequence
  const char* const* legend;   // pairs: keys as a person reads them, what they do
  int legend_count;            // the pairs
  const char* const* modes;    // the shape demos, pairs: a key, the mode it leaves them in
  int mode_count;              // the pairs; the first is the mode they start in
};

// A host command with options of its own (vgakit-picture): its --help and manual page.
struct ToolOption {
  const char* option;  // "--out DIR", "--fit=cover"
  const char* meaning;
};
struct Tool {
  const char* name;
  const char* summary;      // a few words for the manual page's NAME line
  const char* synopsis;     // the arguments after the name
  const char* description;  // what it does
  const char* exit_status;
  const ToolOption* options;  // ends with a null option
};

extern const Program kPrograms[];
extern const int kProgramCount;
extern const Tool kTools[];  // kToolCount of them, then a null name
extern const int kToolCount;
extern const char* const kKernelNames[kKernelCount];

// The examples (group "Examples") are built in the tree and shipped as sources with the kit,
// not installed as commands: they have no manual page.
inline bool is_example(const Program& program) {
  return std::string_view(program.group) == "Examples";
}

// The program of that name, or null.
const Program* find_program(std::string_view name);

// The tool of that name, or null.
const Tool* find_tool(std::string_view name);

// The tool's --help: usage, what it does, its options, its exit statuses, each wrapped to
// 92 columns.
std::string tool_usage(const Tool& tool);

// What --help says before the machine options: what the program shows, its keys.
std::string about(const Program& program);

// What screen `n` (from 1) shows, "kernel N" completed with the kernel's name ("kernel 34,
// Sobel, top minus bottom"); empty beyond the program's screens.
std::string screen(const Program& program, int n);
// All of them, in order (empty for a program without a fixed sequence).
std::vector<std::string> screens(const Program& program);

// The key legend: each row of keys and what they do, in the guide's order.
std::vector<std::pair<std::string, std::string>> legend(const Program& program);
// The modes of a shape demo: each key and the mode it leaves the program in, "kernel N"
// completed with the kernel's name (the first is the mode it starts in); empty for others.
std::vector<std::pair<std::string, std::string>> modes(const Program& program);

// The table of kernels (number, Filt, coefficients, divisor, name) and how the program uses it.
std::string kernel_list(const Program& program);

}  // namespace vgakit::guide
