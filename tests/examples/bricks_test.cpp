// bricks played headless from key scripts: held arrows, the mouse, Space, Esc; each
// screenshot held to a game of the test's own, played frame by frame by the rules the game
// states (one frame a retrace, one keyboard poll a frame and one more after each key taken),
// and drawn by hand: the score line, the bricks, the paddle and the ball. The speaker's
// first click, a brick's, is 880 Hz in the --sound-out file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/console.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::PngImage;
using testing_support::run_program;

std::string program() {
  const char* dir = std::getenv("VGAKIT_EXAMPLES_BIN");
  return std::string(dir && *dir ? dir : VGAKIT_BIN_DIR) + "/bricks";
}

// What the script does at a poll.
struct Event {
  int poll;
  enum { type, down, up, mouse } what;
  char key;  // ' ', 27 (Esc), 'L' or 'R' for the arrows
  int x;     // the mouse's pixel column
};

struct Play {
  bool brick[5][8];
  int paddle = 140, x = 0, y = 0, dx = 1, dy = -2, balls = 3, score = 0;
  bool moving = false;
};

// The screen the game draws for a state, as palette indices.
std::vector<uint8_t> screen(const Play& p) {
  std::vector<uint8_t> s(320 * 200, 0);
  auto fill = [&](int x1, int y1, int x2, int y2, uint8_t c) {
    for (int y = std::max(y1, 0); y <= std::min(y2, 199); ++y)
      for (int x = std::max(x1, 0); x <= std::min(x2, 319); ++x) s[size_t(y * 320 + x)] = c;
  };
  char line[] = "SCORE 00000  BALLS 0";
  std::snprintf(line + 6, 6, "%05d", p.score);
  line[11] = ' ';
  line[19] = char('0' + p.balls);
  for (int i = 0; line[i]; ++i)
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        if (machine::font8x8(uint8_t(line[i]))[gy] >> (7 - gx) & 1) s[size_t((1 + gy) * 320 + 4 + i * 8 + gx)] = 15;
  fill(0, 9, 319, 9, 8);
  const uint8_t colours[5] = {40, 42, 44, 46, 48};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 8; ++c)
      if (p.brick[r][c]) fill(c * 40 + 1, 20 + r * 10 + 1, c * 40 + 38, 20 + r * 10 + 8, colours[r]);
  fill(p.paddle, 186, p.paddle + 39, 189, 7);
  // The ball: a disc of radius 2, five pixels square without its corners.
  fill(p.x - 2, p.y - 1, p.x + 2, p.y + 1, 15);
  fill(p.x - 1, p.y - 2, p.x + 1, p.y + 2, 15);
  return s;
}

// One frame's play after the paddle has moved.
void advance(Play& p) {
  if (!p.moving) {
    p.x = p.paddle + 20, p.y = 184;
    return;
  }
  int x = p.x + p.dx, y = p.y + p.dy;
  if (x < 1 || x > 318) p.dx = -p.dx, x = p.x + p.dx;
  if (y < 11) p.dy = -p.dy, y = p.y + p.dy;
  if (y >= 20 && y < 70 && p.brick[(y - 20) / 10][x / 40]) {
    p.brick[(y - 20) / 10][x / 40] = false;
    p.score += 10;
    p.dy = -p.dy, y = p.y + p.dy;
  }
  if (p.dy > 0 && y >= 185 && p.y < 185 && x >= p.paddle - 1 && x <= p.paddle + 40) {
    const int at = x - p.paddle;
    p.dx = at < 10 ? -2 : at < 20 ? -1 : at < 30 ? 1 : 2;
    p.dy = -p.dy, y = 184;
  }
  p.x = x, p.y = y;
  if (p.y > 199) --p.balls, p.moving = false, p.dx = 1, p.dy = -2;
}

// Plays the script to its Esc: the screens each getch shows (the last frame drawn), in order.
std::vector<std::vector<uint8_t>> play(const std::vector<Event>& script, Play& p) {
  for (auto& row : p.brick)
    for (bool& b : row) b = true;
  std::vector<std::vector<uint8_t>> shots;
  std::vector<uint8_t> shown(320 * 200, 0);
  bool left = false, right = false, quit = false;
  int poll = 0, mouse_x = 320, last_mouse_x = -1;
  size_t next = 0;
  for (int frame = 1; !quit && frame < 100000; ++frame) {
    for (bool taken = true; taken;) {  // kbhit until no key waits; each a poll
      ++poll;
      taken = false;
      for (; next < script.size() && script[next].poll == poll; ++next) {
        const Event& e = script[next];
        if (e.what == Event::mouse) mouse_x = e.x * 2;
        if (e.what == Event::down || e.what == Event::up)
          (e.key == 'L' ? left : right) = e.what == Event::down;
        if (e.what == Event::up || e.what == Event::mouse) continue;
        taken = true;
        shots.push_back(shown);
        if (e.what == Event::down) shots.push_back(shown);  // an arrow's two codes
        if (e.key == ' ') p.moving = true;
        if (e.key == 27) quit = true;
      }
    }
    if (left) p.paddle -= 4;
    if (right) p.paddle += 4;
    if (mouse_x != last_mouse_x) p.paddle = mouse_x / 2 - 20;
    last_mouse_x = mouse_x;
    p.paddle = std::clamp(p.paddle, 0, 280);
    advance(p);
    shown = screen(p);
  }
  return shots;
}

std::string script_text(const std::vector<Event>& script) {
  std::ostringstream out;
  for (const Event& e : script) {
    out << e.poll << ":";
    const char* key = e.key == ' ' ? "<space>" : e.key == 27 ? "<esc>" : e.key == 'L' ? "<left>" : "<right>";
    if (e.what == Event::mouse) out << "mouse=" << e.x << ",150";
    if (e.what == Event::type) out << key;
    if (e.what == Event::down) out << "down=" << key;
    if (e.what == Event::up) out << "up=" << key;
    out << " ";
  }
  return out.str();
}

TEST(Bricks, PlaysByItsRulesWithHeldKeysTheMouseAndTheSpeaker) {
  const struct {
    const char* how;
    std::vector<Event> script;
  } games[] = {
      {"the arrows held",
       {{20, Event::type, ' ', 0}, {40, Event::down, 'R', 0}, {60, Event::up, 'R', 0},
        {90, Event::down, 'L', 0}, {95, Event::up, 'L', 0}, {300, Event::type, 27, 0}}},
      {"the mouse, the paddle against both edges, a ball lost",
       {{5, Event::mouse, 0, 10}, {10, Event::type, ' ', 0}, {30, Event::mouse, 0, 315},
        {150, Event::mouse, 0, 160}, {400, Event::type, 27, 0}}},
  };
  for (const auto& g : games) {
    SCOPED_TRACE(g.how);
    Play p;
    const auto want = play(g.script, p);
    const std::string dir = testing_support::make_temp_dir();
    auto r = run_program(program(), {"--keys=" + script_text(g.script), "--sound-out=" + dir + "/s.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bricks: score " + std::to_string(p.score) + "\n");
    ASSERT_EQ(r.shots(), int(want.size()));
    for (size_t n = 0; n < want.size(); ++n) {
      const PngImage shot = r.shot(int(n) + 1);
      ASSERT_TRUE(shot.ok && shot.indexed);
      int wrong = 0;
      for (size_t i = 0; i < want[n].size(); ++i)
        if (shot.pixels[i] != want[n][i] && ++wrong <= 3)
          ADD_FAILURE() << "screen " << n + 1 << ", pixel " << i % 320 << ", " << i / 320 << ": "
                        << int(shot.pixels[i]) << ", not " << int(want[n][i]);
    }
    // The first click, a brick's: 880 Hz within 1 %, from the crossings of zero over the
    // whole of it (up to the speaker's first silence of 1 ms).
    ASSERT_GT(p.score, 0);
    const std::string wav = testing_support::read_file(dir + "/s.wav");
    auto sample = [&](size_t k) {
      return int16_t(uint8_t(wav[44 + 2 * k]) | uint8_t(wav[45 + 2 * k]) << 8);
    };
    const size_t samples = wav.size() > 44 ? (wav.size() - 44) / 2 : 0;
    size_t from = 0;
    while (from < samples && sample(from) == 0) ++from;
    ASSERT_LT(from, samples) << "the speaker never sounded";
    size_t end = from, silent = 0;
    int crossings = 0;
    for (; end + 1 < samples && silent < 44; ++end) {
      silent = sample(end + 1) == 0 ? silent + 1 : 0;
      crossings += (sample(end) < 0) != (sample(end + 1) < 0);
    }
    const double seconds = double(end - silent - from) / 44100;
    ASSERT_GT(seconds, 0.02);
    EXPECT_NEAR(crossings / 2.0 / seconds, 880, 8.8) << crossings << " crossings in " << seconds << " s";
  }
}

}  // namespace
