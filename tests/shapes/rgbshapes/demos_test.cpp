// The three true-colour shape demos run headless under the virtual clock: the canvas on
// screen at every key against the model, the frame rate they print, and their endings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shapes/rgbshapes/reference.h"
#include "tests/support/demo_checks.h"
#include "tests/support/run_program.h"

namespace {

using rgbshapes_model::Canvas;
using rgbshapes_model::Code;

int kernel_a_only(int code) { return code == 'a' ? 0 : -1; }
int kernel_of_37_keys(int code) {
  static const char keys[] = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
  const char* p = code > 0 ? std::strchr(keys, code) : nullptr;
  return p ? int(10 * (p - keys)) : -1;
}

// A key of the script and the poll it waits for.
struct Key {
  int poll;
  std::string token;  // a character, or a named key that gives 0 and then `scan`
  int scan = 0;
};

// The codes a script makes the demo read: a key read at the end of the pass whose poll
// released it, the second code of a two-code key one pass later.
std::vector<Code> codes_of(const std::vector<Key>& keys) {
  std::vector<Code> codes;
  for (const Key& k : keys) {
    if (k.scan == 0) {
      codes.push_back({k.poll, static_cast<unsigned char>(k.token[0])});
    } else {
      codes.push_back({k.poll, 0});
      codes.push_back({k.poll + 1, k.scan});
    }
  }
  return codes;
}

std::string script_of(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) s += (s.empty() ? "" : " ") + std::to_string(k.poll) + ":" + k.token;
  return s;
}

// The rate line worked out here: the tick word after p polls is ticks + p; each pass reads
// it (low 16 bits) before its own poll; a code read restarts frames and start.
std::string rate_line(uint32_t ticks, const std::vector<Code>& codes) {
  auto seconds = [&](uint32_t polls) { return float(double(uint16_t(ticks + polls)) / 18.2); };
  float start = seconds(0), fr = 0;
  int32_t frames = 1;
  size_t next = 0;
  for (int pass = 1; next < codes.size(); ++pass) {
    float end = seconds(uint32_t(pass - 1));
    frames = frames + 1;
    if (start < end) fr = float(frames) / (end - start);
    if (codes[next].pass == pass) {
      start = seconds(uint32_t(pass));
      frames = 1;
      ++next;
    }
  }
  char line[64];
  std::snprintf(line, sizeof line, "%f frames per second", fr);
  return line;
}

// The screenshot holds `canvas` at columns 80..239, rows 25..144, and black elsewhere.
::testing::AssertionResult screen_shows(const testing_support::PngImage& shot,
                                        const Canvas& canvas) {
  if (!shot.ok || shot.indexed || shot.width != 320 || shot.height != 200)
    return ::testing::AssertionFailure() << "not a 320 x 200 true-colour screenshot";
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= 80 && x < 240 && y >= 25 && y < 145;
      for (int ch = 0; ch < 3; ++ch) {
        uint8_t want =
            inside ? canvas[size_t(((y - 25) * rgbshapes_model::kW + x - 80) * 3 + ch)] : 0;
        uint8_t got = shot.pixels[size_t((y * 320 + x) * 3 + ch)];
        if (want != got && wrong++ == 0)
          first << "first at screen (" << x << ", " << y << ") channel " << ch << ": "
                << int(got) << " instead of " << int(want);
      }
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " bytes differ, " << first.str();
}

struct Run {
  const char* program;
  uint32_t ticks;
  std::vector<Key> keys;
  int (*kernel)(int code);
  std::vector<std::string> env = {};  // "NAME=value" for the program's environment
};

void check_run(const Run& run) {
  SCOPED_TRACE(std::string(run.program) + " --keys='" + script_of(run.keys) + "'");
  testing_support::RunOptions how;
  how.env = run.env;
  auto result = testing_support::run_program(
      run.program, {"--ticks=" + std::to_string(run.ticks), "--keys=" + script_of(run.keys)},
      {}, how);
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<Code> codes = codes_of(run.keys);
  std::vector<Canvas> shown =
      rgbshapes_model::shown_at_codes(uint16_t(run.ticks), codes, run.kernel);
  ASSERT_EQ(result.shots(), int(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_TRUE(screen_shows(result.shot(int(i) + 1), shown[i]))
        << "code " << codes[i].code << " read at the end of pass " << codes[i].pass;
  EXPECT_EQ(result.out, rate_line(run.ticks, codes));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(demo_checks::TextModeAtExit(result));
}

// "a" filters with kernel 0, "b" shows the canvas, "A" and "q" freeze the screen, <up> is
// read as two codes (0 and 0x48 'H') that freeze it for two passes; "x" at `x_poll`.
std::vector<Key> keys_of_two_kernel_demos(int x_poll) {
  return {{4, "A"}, {8, "b"}, {11, "a"}, {14, "q"}, {17, "<up>", 0x48},
          {21, "a"}, {24, "b"}, {x_poll, "x"}};
}

TEST(RgbShapes1, ShowsFiltersAndFreezesByKey) {
  check_run({"rgbshapes1", 1000, keys_of_two_kernel_demos(40), kernel_a_only});
}

// "x" in the pass after "b": that pass is within the tick of the key, so the rate printed
// is the one of the passes after the "a" read at poll 21.
TEST(RgbShapes2, ShowsFiltersAndFreezesByKey) {
  check_run({"rgbshapes2", 1000, keys_of_two_kernel_demos(25), kernel_a_only});
}

// Every one of the 37 filter keys in turn, then <f3>, whose second code is "=" (kernel 36),
// then "b", a freezing "A" and "x". The tick count starts above 65535: the seed and the
// clock are its low 16 bits.
std::vector<Key> keys_of_every_kernel() {
  std::vector<Key> keys;
  const std::string filter_keys = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
  for (size_t i = 0; i < filter_keys.size(); ++i)
    keys.push_back({int(2 + i), std::string(1, filter_keys[i])});
  keys.push_back({41, "<f3>", '='});
  keys.push_back({45, "b"});
  keys.push_back({47, "A"});
  keys.push_back({52, "x"});
  return keys;
}

TEST(RgbShapes3, EveryFilterKeyAndATwoCodeKey) {
  check_run({"rgbshapes3", 70000, keys_of_every_kernel(), kernel_of_37_keys});
}

// The same screens on every vector path a user can force (filters and the screen copy's
// pixel reversal); a path the host does not run falls back to one it does, and --version
// says which runs.
TEST(RgbShapes3, EveryVectorPathShowsTheSameScreens) {
  for (const char* path : {"plain", "sse", "avx2", "avx512"}) {
    SCOPED_TRACE(path);
    const std::string env = std::string("VGAKIT_FILTER_PATH=") + path;
    check_run({"rgbshapes3", 70000, keys_of_every_kernel(), kernel_of_37_keys, {env}});
    testing_support::RunOptions how;
    how.env = {env};
    const auto version = testing_support::run_program("rgbshapes3", {"--version"}, {}, how);
    const std::string line = version.out.substr(version.out.find('\n') + 1);
    const bool runs = line.rfind(std::string("vector path: ") + path + " (VGAKIT_FILTER_PATH)\n", 0) == 0;
    const bool falls_back = line.find(std::string("(VGAKIT_FILTER_PATH='") + path +
                                      "' is not one this host runs: plain|sse") != std::string::npos;
    EXPECT_TRUE(runs || (falls_back && std::string(path).rfind("avx", 0) == 0)) << version.out;
  }
}

// The rate under the virtual clock, worked by hand for the script of the two-kernel demos
// at --ticks=1000: the last key before "x" is "b", read at poll 24, so start = 1024 / 18.2;
// passes 25 to 40 follow and pass 40 reads the tick word after 39 polls, end = 1039 / 18.2;
// frames = 1 + 16 = 17; fr = 17 / (15 / 18.2) = 20.6266...
TEST(RgbShapes, RateOfTheScriptByHand) {
  std::string line = rate_line(1000, codes_of(keys_of_two_kernel_demos(40)));
  double fr = std::stod(line);
  EXPECT_NEAR(fr, 17 * 18.2 / 15, 1e-3);
  EXPECT_NE(line.find(" frames per second"), std::string::npos);
  // "x" at poll 25: pass 25 reads 1024 ticks, as at the key, so the rate stays that of pass
  // 24, after "a" at poll 21: start 1021, end 1023, frames 4; fr = 4 / (2 / 18.2) = 36.4.
  EXPECT_NEAR(std::stod(rate_line(1000, codes_of(keys_of_two_kernel_demos(25)))), 36.4, 1e-3);
}

TEST(RgbShapes, XBeforeAnyRateWasComputedPrintsZero) {
  for (const char* program : {"rgbshapes1", "rgbshapes2", "rgbshapes3"}) {
    SCOPED_TRACE(program);
    // Pass 1 reads the clock before the first poll, where start was taken: no rate yet.
    auto result = testing_support::run_program(program, {"--ticks=5", "--keys=1:x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0.000000 frames per second");
  }
}

// Heaps too small for the two 57,600-byte pictures: text mode back, one line on standard
// error, a non-zero status, and no rate printed.
TEST(RgbShapes, OutOfMemoryAtStart) {
  struct Case {
    const char* program;
    const char* heap;
    const char* line;
  } cases[] = {
      {"rgbshapes1", "--heap=60000", "rgbshapes1: out of memory for the filtered picture\n"},
      {"rgbshapes1", "--heap=1000", "rgbshapes1: out of memory for the canvas\n"},
      {"rgbshapes2", "--heap=60000", "rgbshapes2: out of memory for the filtered picture\n"},
      {"rgbshapes3", "--heap=60000", "rgbshapes3: out of memory for the filtered picture\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.heap);
    auto result = testing_support::run_program(c.program, {c.heap, "--keys=a x"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.status, 125);
    EXPECT_EQ(result.err, c.line);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.shots(), 0);
    EXPECT_TRUE(demo_checks::TextModeAtExit(result));
  }
}

}  // namespace
