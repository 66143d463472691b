/*
 * Drives demo programs with prepared pictures and checks their screenshots through gtest
 * expectations. ExpectFailures takes each case in turn, has WriteFile lay down its picture, runs
 * the program and judges the result with Mismatches and the text-mode check. One directory, made
 * on the first write, serves every WriteFile call.
 */
#include "tests/support/demo_checks.h"

namespace demo_checks {

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  static const std::string dir = testing_support::make_temp_dir();
  std::string path = dir + "/" + name;
  EXPECT_TRUE(testing_support::write_file(path, bytes));
  return path;
}

int Mismatches(const testing_support::PngImage& shot, const Bytes& expected) {
  if (!shot.ok || !shot.indexed || shot.width != 320 || shot.height != 200) return -1;
  int n = 0;
  // The size of `expected` sets the loop, so it must not exceed the shot's 64000 pixels.
  for (size_t i = 0; i < expected.size(); ++i) n += shot.pixels[i] != expected[i];
  return n;
}

bool IsTextMode(const testing_support::PngImage& shot) {
  return shot.ok && !shot.indexed && shot.width == 640 && shot.height == 400;
}

void ExpectFailures(const std::string& program, const std::string& keys,
                    const std::vector<Failure>& failures, const Bytes* first_screen) {
  for (const Failure& c : failures) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files;
    // Cases can share case.bmp because run_program copies it before it starts the program.
    if (c.file) files.push_back(WriteFile("case.bmp", *c.file) + "=butrscrn.bmp");
    std::vector<std::string> args = {"--keys=" + keys};
    if (!c.heap.empty()) args.push_back("--heap=" + c.heap);
    testing_support::RunResult r = testing_support::run_program(program, args, files);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.shots(), c.screens);
    EXPECT_TRUE(TextModeAtExit(r));
    if (c.screens >= 1 && first_screen) {
      EXPECT_EQ(Mismatches(r.shot(1), *first_screen), 0);
    }
  }
}

}  // namespace demo_checks
