// What --version says: vgakit's version (VGAKIT_VERSION, from the build's project version)
// and lines that parts of a program add after it, such as the filters' vector path.
#pragma once
#include <string>
#include <vector>

namespace util {

using VersionLine = std::string (*)();

// Filled by static initialisers: a function-local vector, so that it exists before them.
inline std::vector<VersionLine>& version_lines() {
  static std::vector<VersionLine> lines;
  return lines;
}
inline void add_version_line(VersionLine line) { version_lines().push_back(line); }

}  // namespace util
