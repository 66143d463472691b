// palshapes1 and palshapes2 run headless under the virtual clock. A replay of each demo
// built here apart from the programs' code (the programs' pseudo-random generator, the shape
// table, the point model of the primitives, kernel 0 and the two screen copies) gives the
// screen at every key read and the frame-rate text; the screenshots and standard output
// must match.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/shapes/palette/palette_model.h"
#include "tests/support/demo_checks.h"
#include "tests/support/filter_reference.h"
#include "tests/support/generator.h"
#include "tests/support/run_program.h"

namespace {

namespace pm = palette_model;

struct Demo {
  const char* program;
  int W, H, R;     // canvas width (the row stride), height, largest radius
  int screen_row;  // first screen row of the canvas
  bool rate;       // prints the passes per second
};
const Demo kPalshapes1{"palshapes1", 320, 200, 90, 0, false};
const Demo kPalshapes2{"palshapes2", 160, 120, 45, 50, true};

using testing_support::Generator;

// A key of the script: the poll that releases it and the codes it gives.
struct Key {
  int poll;
  std::string token;
  std::vector<int> codes;
};

std::string script_of(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) s += (s.empty() ? "" : " ") + std::to_string(k.poll) + ":" + k.token;
  return s;
}

struct Replay {
  std::vector<std::vector<uint8_t>> shots;  // the 320 x 200 screen at every key read
  std::string out;                          // what palshapes2 prints
  int passes = 0;
  int shapes[8] = {};                       // passes that drew each shape
};

// The shape table: rand() % m for every value, pairs drawn until first < second.
int draw_shape(Generator& g, pm::Canvas& c, const Demo& d) {
  auto pair = [&](int m, int& first, int& second) {
    first = second = 5;
    do {
      first = g.next() % m;
      second = g.next() % m;
    } while (first >= second);
  };
  int t = g.next() % 8;
  int x1, x2, y1, y2;
  if (t == 0) {
    pair(d.H, y1, y2);
    uint8_t color = uint8_t(g.next() % 256);
    int column = g.next() % d.W;
    pm::vline(c, column, y1, y2, color);
  } else if (t == 1) {
    pair(d.W, x1, x2);
    uint8_t color = uint8_t(g.next() % 256);
    int row = g.next() % d.H;
    pm::hline(c, x1, x2, row, color);
  } else if (t == 2 || t == 3 || t == 6) {
    pair(d.H, y1, y2);
    pair(d.W, x1, x2);
    uint8_t color = uint8_t(g.next() % 256);
    if (t == 2) pm::line(c, x1, x2, y1, y2, color);
    if (t == 3) pm::box(c, x1, x2, y1, y2, color);
    if (t == 6) pm::fill_box(c, x1, x2, y1, y2, color);
  } else if (t == 4) {
    uint8_t color = uint8_t(g.next() % 256);
    int row = g.next() % d.H;
    int column = g.next() % d.W;
    c.plot(column, row, color);
  } else {
    int r = g.next() % d.R + 1;
    uint8_t color = uint8_t(g.next() % 256);
    int row = g.next() % (d.H - 2 * r) + r;
    int column = g.next() % (d.W - 2 * r) + r;
    if (t == 5) pm::circle1(c, column, row, r, color);
    else pm::fill_circle1(c, column, row, r, color);
  }
  return t;
}

// The demo's loop, pass by pass. The tick word after p polls is ticks + p / polls_per_tick;
// pass k polls the keyboard at its end, as poll k.
Replay replay(const Demo& d, uint32_t ticks, uint32_t polls_per_tick, const std::vector<Key>& keys) {
  auto seconds = [&](uint32_t polls) {
    return float(double(uint16_t(ticks + polls / polls_per_tick)) / 18.2);
  };
  Replay r;
  Generator g{uint16_t(ticks)};
  pm::Canvas canvas{d.W};
  std::vector<uint8_t> screen(64000, 0);
  auto show = [&](const std::vector<uint8_t>& pixels) {
    for (int row = 0; row < d.H; ++row)
      for (int col = 0; col < d.W; ++col)
        screen[size_t((row + d.screen_row) * 320 + col)] = pixels[size_t(row * d.W + col)];
  };
  char mode = 'b';
  int32_t frames = 1;
  float start = seconds(0);
  size_t next_key = 0;
  std::vector<int> waiting;  // codes of the key in the buffer
  for (int pass = 1; mode != 'x'; ++pass) {
    ++r.shapes[draw_shape(g, canvas, d)];
    if (d.rate) {
      float end = seconds(uint32_t(pass - 1));
      frames = frames + 1;
      if (start < end) {
        float fr = float(frames) / (end - start);
        r.out += "\r" + std::to_string(int(fr)) + "   ";
      }
    }
    if (mode == 'a') {
      const std::vector<uint8_t> picture(canvas.bytes.begin(), canvas.bytes.begin() + d.W * d.H);
      show(filter_reference::Filter(picture, d.W, d.H, 0));
    }
    if (mode == 'b') show(canvas.bytes);
    if (waiting.empty() && next_key < keys.size() && keys[next_key].poll <= pass)
      waiting = keys[next_key++].codes;
    if (!waiting.empty()) {
      r.shots.push_back(screen);
      mode = char(waiting.front());
      waiting.erase(waiting.begin());
      if (d.rate) {
        start = seconds(uint32_t(pass));
        frames = 1;
      }
    }
    r.passes = pass;
  }
  return r;
}

// The screenshot against the replayed screen; rows above the canvas of palshapes2 hold
// its rate text and are left out.
::testing::AssertionResult screen_matches(const testing_support::PngImage& shot,
                                          const std::vector<uint8_t>& want, int first_row) {
  if (!shot.ok || !shot.indexed || shot.width != 320 || shot.height != 200)
    return ::testing::AssertionFailure() << "not a 320 x 200 indexed screenshot";
  for (int i = first_row * 320; i < 64000; ++i)
    if (shot.pixels[size_t(i)] != want[size_t(i)])
      return ::testing::AssertionFailure()
             << "pixel (" << i % 320 << ", " << i / 320 << ") is " << int(shot.pixels[size_t(i)])
             << ", expected " << int(want[size_t(i)]);
  return ::testing::AssertionSuccess();
}

// "a", a freezing "A", "b", the two codes of <up> (0, then scan code 72: two frozen passes)
// and "x".
const std::vector<Key> kScript = {{20, "a", {'a'}},   {40, "A", {'A'}},        {60, "b", {'b'}},
                                  {80, "<up>", {0, 72}}, {100, "x", {'x'}}};

struct DemoRun {
  const Demo* demo;
  uint32_t ticks;
  uint32_t polls_per_tick;
};

void PrintTo(const DemoRun& r, std::ostream* os) {
  *os << r.demo->program << " from tick " << r.ticks << ", " << r.polls_per_tick << " polls a tick";
}

class Demos : public ::testing::TestWithParam<DemoRun> {};

TEST_P(Demos, ScreensAndRateFollowTheReplay) {
  const DemoRun& run = GetParam();
  const Demo& d = *run.demo;
  auto result = testing_support::run_program(
      d.program, {"--ticks=" + std::to_string(run.ticks),
                  "--polls-per-tick=" + std::to_string(run.polls_per_tick),
                  "--keys=" + script_of(kScript)});
  ASSERT_EQ(result.status, 0) << result.err;
  Replay want = replay(d, run.ticks, run.polls_per_tick, kScript);
  ASSERT_EQ(want.passes, 100);
  for (int t = 0; t < 8; ++t) EXPECT_GT(want.shapes[t], 0) << "shape " << t << " never drawn";
  ASSERT_EQ(result.shots(), int(want.shots.size()));
  ASSERT_EQ(want.shots.size(), 6u);
  for (size_t i = 0; i < want.shots.size(); ++i)
    EXPECT_TRUE(screen_matches(result.shot(int(i + 1)), want.shots[i], d.rate ? 8 : 0))
        << d.program << " screenshot " << i + 1;
  // The freezes keep the picture of the pass before them while the canvas grows.
  EXPECT_EQ(want.shots[2], want.shots[1]);
  EXPECT_EQ(want.shots[4], want.shots[3]);
  EXPECT_EQ(want.shots[5], want.shots[3]);
  EXPECT_NE(want.shots[3], want.shots[0]);
  EXPECT_EQ(result.out, want.out);
  EXPECT_TRUE(demo_checks::IsTextMode(result.exit_shot()));
}

INSTANTIATE_TEST_SUITE_P(Both, Demos,
                         ::testing::Values(DemoRun{&kPalshapes1, 70000, 1},
                                           DemoRun{&kPalshapes2, 1234, 1},
                                           DemoRun{&kPalshapes2, 65530, 2}),
                         [](const auto& info) {
                           return std::string(info.param.demo->program) + "_ticks" +
                                  std::to_string(info.param.ticks);
                         });

// The rate text worked out by hand for palshapes2 at two polls per tick from tick 65530:
// passes 1 and 2 read the start tick and print nothing; pass 3 counts 4 frames in one tick
// (4 x 18.2 = 72.8); the word wraps to 0 at pass 13, below the start, and nothing is
// printed until the key of pass 20; passes 21 and 22 are still in the key's tick, pass 23
// prints 72 again.
TEST(Palshapes2, RateTextAcrossTheWrap) {
  auto result = testing_support::run_program(
      "palshapes2", {"--ticks=65530", "--polls-per-tick=2", "--keys=20:b 30:x"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string& out = result.out;
  ASSERT_EQ(out.substr(0, 6), "\r72   ");
  // Passes 3 to 12 print (10 texts), 13 to 22 are silent, 23 to 30 print (8 texts).
  int texts = 0;
  for (char c : out) texts += c == '\r';
  EXPECT_EQ(texts, 18);
  // Pass 30: 11 frames from word 4 (the key's tick) to word 8, 11 / (4 / 18.2) = 50.05.
  EXPECT_EQ(out.substr(out.size() - 6), "\r50   ");
}

// A picture that finds no memory: nothing is drawn from it, text mode is back, status 1.
TEST(Demos, OutOfMemory) {
  struct Case {
    const char* program;
    const char* heap;
    const char* keys;
    int shots;              // keys read before the failure
    const char* message;
  } cases[] = {
      {"palshapes1", "--heap=63999", "x", 0, "palshapes1: out of memory for the canvas"},
      {"palshapes1", "--heap=64000", "5:a 50:x", 1,
       "palshapes1: out of memory for the filtered picture"},
      {"palshapes2", "--heap=0", "x", 0, "palshapes2: out of memory for the canvas"},
      {"palshapes2", "--heap=19200", "x", 0,
       "palshapes2: out of memory for the filtered picture"},
  };
  for (const Case& c : cases) {
    auto result = testing_support::run_program(c.program, {c.heap, std::string("--keys=") + c.keys});
    EXPECT_EQ(result.status, 1) << c.program << " " << c.heap;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.shots(), c.shots) << c.program << " " << c.heap;
    EXPECT_TRUE(demo_checks::IsTextMode(result.exit_shot())) << c.program << " " << c.heap;
  }
}

}  // namespace
