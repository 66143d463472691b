// What the filter demos' end-to-end tests share: fixture files, screens compared pixel for
// pixel, the text mode at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace demo_checks {

using Bytes = std::vector<uint8_t>;

// Writes `bytes` under `name` in a directory of this test run; returns the path.
inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
  static const std::string dir = testing_support::make_temp_dir();
  std::string path = dir + "/" + name;
  EXPECT_TRUE(testing_support::write_file(path, bytes));
  return path;
}

// Pixels of a 320 x 200 256-colour screenshot that differ from `expected`; -1 when the shot
// is not such a screen.
inline int Mismatches(const testing_support::PngImage& shot, const Bytes& expected) {
  if (!shot.ok || !shot.indexed || shot.width != 320 || shot.height != 200) return -1;
  int n = 0;
  for (size_t i = 0; i < expected.size(); ++i) n += shot.pixels[i] != expected[i];
  return n;
}

// The screen at the end is the 80 x 25 text mode.
inline bool TextModeAtExit(const testing_support::RunResult& r) {
  testing_support::PngImage e = r.exit_shot();
  return e.ok && e.width == 640 && e.height == 400;
}

}  // namespace demo_checks
