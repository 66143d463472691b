// What the demos' end-to-end tests share: fixture files, screens compared pixel for pixel,
// the text mode at the end, and the table of ways a filter demo fails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace demo_checks {

using Bytes = std::vector<uint8_t>;

// Writes `bytes` under `name` in a directory of this test run; returns the path.
std::string WriteFile(const std::string& name, const Bytes& bytes);

// Pixels of a 320 x 200 256-colour screenshot that differ from `expected`; -1 when the shot
// is not such a screen.
int Mismatches(const testing_support::PngImage& shot, const Bytes& expected);

// The shot shows the 80 x 25 text mode (rendered 640 x 400, not a 256-colour screen).
bool IsTextMode(const testing_support::PngImage& shot);
// The screen at the end is the text mode.
inline bool TextModeAtExit(const testing_support::RunResult& r) {
  return IsTextMode(r.exit_shot());
}

// One way a filter demo fails on the picture it loads as butrscrn.bmp.
struct Failure {
  const char* what;
  const Bytes* file;  // null: no butrscrn.bmp
  std::string heap;   // bytes for --heap; empty: the default
  int status;
  int screens;        // screens shown before the failure
};

// Runs `program` once per failure with the key script `keys`: the failure's status, nothing
// printed, its screens and no more, the first of them `first_screen` (when not null), and
// the text mode at the end.
void ExpectFailures(const std::string& program, const std::string& keys,
                    const std::vector<Failure>& failures, const Bytes* first_screen = nullptr);

}  // namespace demo_checks
