// Text quoted in a message: control characters shown as \xHH, so that the message is one line.
#pragma once
#include <cstdio>
#include <string>

namespace util {

inline std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

// A path in quotes, escaped, for a message that names it.
inline std::string named(const std::string& path) { return "'" + escaped(path) + "'"; }

}  // namespace util
