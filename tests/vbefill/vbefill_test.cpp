// vbefill end to end, headless, as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_checks.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::run_program;

// Both tests start vbefill through run_program and judge it by exit status, stdout, stderr,
// recorded screenshots and the text-mode check at exit. The first repeats a successful run for
// three --vbe-granularity values and expects the same red picture each time. The second withholds
// VESA support in three ways and expects status 1, a matching reason on stderr and no screenshot.
TEST(Vbefill, FillsTheWholeScreenRed) {
  for (const char* granularity : {"64", "16", "4"}) {
    SCOPED_TRACE(granularity);
    auto r = run_program("vbefill", {"--keys=x", std::string("--vbe-granularity=") + granularity});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Frames per second:0.000000\n");
    ASSERT_EQ(r.shots(), 1);  // one key awaited, on the red screen
    auto shot = r.shot(1);
    // These checks assert because the loop below indexes 320 * 200 * 3 bytes and would misread a
    // shot of another size or format.
    ASSERT_TRUE(shot.ok);
    ASSERT_FALSE(shot.indexed);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    int wrong = 0;
    for (int n = 0; n < 64000; ++n) {
      const uint8_t* p = &shot.pixels[size_t(n) * 3];
      if (p[0] != 255 || p[1] != 0 || p[2] != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(demo_checks::TextModeAtExit(r));
  }
}

TEST(Vbefill, MissingVesaEndsAtOnceWithAReason) {
  const struct { const char* vbe; const char* want_err; } cases[] = {
      {"absent", "vbefill: no VESA BIOS Extension (function 0x4F00 failed)\n"},
      {"no-info", "vbefill: no VESA BIOS Extension (function 0x4F00 failed)\n"},
      {"no-10f", "vbefill: the VESA BIOS does not offer mode 0x10F (320 x 200, 24 bits per pixel)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vbe);
    // No key script: a wait for a key would end the run with 125.
    auto r = run_program("vbefill", {std::string("--vbe=") + c.vbe});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.shots(), 0);
    EXPECT_TRUE(demo_checks::TextModeAtExit(r));
  }
}

}  // namespace
