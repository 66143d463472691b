#include "guide/guide.h"

#include <cstdio>

namespace vgakit::guide {

const Program* find_program(std::string_view name) {
  for (int i = 0; i < kProgramCount; ++i)
    if (name == kPrograms[i].name) return &kPrograms[i];
  return nullptr;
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
