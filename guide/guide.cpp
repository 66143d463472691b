/*
 * Looks up entries in the compiled-in tables and turns their fields into text for a terminal or a
 * manual page. screen() and modes() pass strings through with_kernel_name(), which appends a
 * kernel's name; tool_usage() leaves the wrapping to fill(). The tables are only read, so no order
 * of calls matters. The find functions return pointers into them, the text functions strings of
 * their own.
 */
#include "guide/guide.h"

#include <algorithm>
#include <cstdio>

namespace vgakit::guide {

const Program* find_program(std::string_view name) {
  for (int i = 0; i < kProgramCount; ++i)
    if (name == kPrograms[i].name) return &kPrograms[i];
  return nullptr;
}

namespace {

// "kernel N" (alone, or at the end after other words) completed with the kernel's name.
std::string with_kernel_name(std::string text) {
  // The last "kernel " counts, and %c must find nothing after the number: "kernel 34" makes sscanf
  // return 1 and gains its name, "kernel 34, Sobel" returns 2 and stays as it is.
  size_t at = text.rfind("kernel ");
  if (at == std::string::npos) return text;
  int k = -1;
  char rest = 0;
  if (std::sscanf(text.c_str() + at, "kernel %d%c", &k, &rest) == 1 && k >= 0 && k < kKernelCount)
    text += std::string(", ") + kKernelNames[k];
  return text;
}

std::vector<std::pair<std::string, std::string>> pairs(const char* const* texts, int count,
                                                       bool kernel_names) {
  // The table is flat, key then text, and count is of pairs: a count of 3 reads strings 0 to 5.
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < count; ++i) {
    std::string second = texts[2 * i + 1];
    out.emplace_back(texts[2 * i], kernel_names ? with_kernel_name(second) : second);
  }
  return out;
}

}  // namespace

std::string screen(const Program& program, int n) {
  // Tested before the array is indexed, since a program with a count of 0 may hold a null one.
  if (n < 1 || n > program.screen_count) return "";
  return with_kernel_name(program.screens[n - 1]);
}

std::vector<std::pair<std::string, std::string>> legend(const Program& program) {
  return pairs(program.legend, program.legend_count, false);
}

std::vector<std::pair<std::string, std::string>> modes(const Program& program) {
  return pairs(program.modes, program.mode_count, true);
}

std::vector<std::string> screens(const Program& program) {
  std::vector<std::string> out;
  for (int n = 1; n <= program.screen_count; ++n) out.push_back(screen(program, n));
  return out;
}

const Tool* find_tool(std::string_view name) {
  for (int i = 0; i < kToolCount; ++i)
    if (name == kTools[i].name) return &kTools[i];
  return nullptr;
}

namespace {

// `text` filled into lines of at most `width` columns (a longer word stands alone), the
// first line after `first`, the others after `indent`.
std::string fill(const std::string& text, size_t width, const std::string& first,
                 const std::string& indent) {
  std::string out = first, word;
  size_t column = first.size();
  bool line_empty = true;
  // One step past the end, so that the last word is flushed as if a space followed it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ') {
      word += text[i];
      continue;
    }
    if (word.empty()) continue;
    // The 1 is the space before the word: with width 92 and column 88, a word of 3 still fits and
    // one of 4 moves down. line_empty keeps an overlong word from leaving a bare line before it.
    if (!line_empty && column + 1 + word.size() > width) {
      out += "\n" + indent;
      column = indent.size();
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
    word.clear();
  }
  return out + "\n";
}

}  // namespace

std::string tool_usage(const Tool& tool) {
  const std::string usage = std::string("Usage: ") + tool.name + " ";
  std::string out = fill(tool.synopsis, 92, usage, std::string(usage.size(), ' '));
  out += fill(tool.description, 92, "", "");
  size_t width = 0;
  for (const ToolOption* o = tool.options; o->option; ++o)
    width = std::max(width, std::string(o->option).size());
  for (const ToolOption* o = tool.options; o->option; ++o) {
    std::string first = "  " + std::string(o->option);
    // Two spaces before the option and at least two after: if the longest has 12 characters, each
    // meaning starts after 16.
    first.resize(width + 4, ' ');
    out += fill(o->meaning, 92, first, std::string(width + 4, ' '));
  }
  return out + fill(std::string("Exit status: ") + tool.exit_status, 92, "", "");
}

std::string about(const Program& program) {
  return std::string(program.shows) + " Keys: " + program.keys;
}

std::string kernel_list(const Program& program) {
  std::string out =
      "The " + std::to_string(kKernelCount) +
      " kernels of the table; a kernel is selected by Filt = 10 x its number.\n"
      "Every pixel but the border ones becomes the sum of its 3 x 3 neighbourhood\n"
      "times the coefficients (row above, own row, row below) over the divisor:\n"
      "0 when that is 0 or less, else its low eight bits. 256-colour pictures\n"
      "are filtered on their palette indices, true-colour ones on each of red,\n"
      "green and blue. A direction (E, SE, ...) is the side of the positive\n"
      "weights.\n\n";
  char line[160];
  std::snprintf(line, sizeof line, "%2s %4s  %-29s  %3s  %s\n", "k", "Filt", "coefficients",
                "div", "name");
  out += line;
  for (int k = 0; k < kKernelCount; ++k) {
    // Ten entries a kernel, nine coefficients and then the divisor: kernel 34 starts at entry 340.
    const int8_t* c = &Filters[k * 10];
    std::snprintf(line, sizeof line,
                  "%2d %4d  %3d%3d%3d %3d%3d%3d %3d%3d%3d  %3d  %s\n", k, k * 10, c[0],
                  c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], kKernelNames[k]);
    out += line;
  }
  if (program.kernels) out += std::string("\n") + program.kernels + "\n";
  return out;
}

}  // namespace vgakit::guide
