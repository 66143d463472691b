// What --version says: vgakit's version (VGAKIT_VERSION, from the build's project version)
// and lines that parts of a program add after it, such as the filters' vector path.
#pragma once
#include <string>
#include <vector>

namespace util {

using version_line = std::string (*)();

// Filled by static initialisers: a function-local vector, so that it exists before them.
inline std::vector<version_line>& version_lines() {
  static std::vector<version_line> lines;
  return lines;
}
inline void add_version_line(version_line line) { version_lines().push_back(line); }

}  // namespace util
