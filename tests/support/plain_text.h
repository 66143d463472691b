// Text compared across README.md, --help and the manual page, whatever its line breaks.
#pragma once
#include <string>

namespace testing_support {

// Collapses whitespace to single spaces, drops Markdown's backticks and trims.
inline std::string plain(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '`') continue;
    bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace testing_support
