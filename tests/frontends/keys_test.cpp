// Host keys to BIOS keystroke words: the shared tables, the terminal's escape sequences and
// its wait for the rest of one, and the code page 437 characters of the text screen.
#include <gtest/gtest.h>

#include "host/host_keys.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_text.h"
#ifdef VGAKIT_HAVE_TERMINAL
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/terminal/terminal_front_end.h"
#include "machine/mouse.h"
#endif

namespace {

using host::HostKey;
using host::KeyMods;
using machine::KeyWord;

constexpr KeyMods kNone{}, kShift{true, false, false}, kCtrl{false, true, false},
    kAlt{false, false, true};

// Expected words from the BIOS keyboard scan-code table.
TEST(BiosKeys, KeysWithoutCharacters) {
  struct Case {
    HostKey key;
    KeyMods mods;
    KeyWord word;
  } cases[] = {
      {HostKey::f1, kNone, 0x3B00},      {HostKey::f1, kShift, 0x5400},
      {HostKey::f1, kCtrl, 0x5E00},      {HostKey::f1, kAlt, 0x6800},
      {HostKey::f10, kShift, 0x5D00},    {HostKey::f11, kNone, 0x8500},
      {HostKey::f12, kAlt, 0x8C00},      {HostKey::tab, kNone, 0x0F09},
      {HostKey::tab, kShift, 0x0F00},    {HostKey::enter, kCtrl, 0x1C0A},
      {HostKey::backspace, kCtrl, 0x0E7F}, {HostKey::esc, kShift, 0x011B},
      {HostKey::up, kNone, 0x4800},      {HostKey::left, kCtrl, 0x7300},
      {HostKey::right, kCtrl, 0x7400},   {HostKey::home, kCtrl, 0x7700},
      {HostKey::pgdn, kCtrl, 0x7600},    {HostKey::pgup, kCtrl, 0x8400},
      {HostKey::del, kNone, 0x5300},     {HostKey::ins, kAlt, 0xA200},
      {HostKey::kp_plus, kNone, 0x4E2B}, {HostKey::kp_enter, kNone, 0x1C0D},
      // Alt wins over Ctrl, Ctrl over Shift.
      {HostKey::f2, {true, true, true}, 0x6900}, {HostKey::f2, {true, true, false}, 0x5F00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::bios_key(c.key, c.mods), c.word) << int(c.key);
}

TEST(BiosKeys, CharacterKeysWithCtrlAndAlt) {
  struct Case {
    char c;
    KeyMods mods;
    KeyWord word;
  } cases[] = {
      {'a', kNone, 0x1E61}, {'A', kShift, 0x1E41}, {'!', kShift, 0x0221},
      {'a', kCtrl, 0x1E01}, {'A', kCtrl, 0x1E01},  {'z', kCtrl, 0x2C1A},
      {'[', kCtrl, 0x1A1B}, {'\\', kCtrl, 0x2B1C}, {']', kCtrl, 0x1B1D},
      {'6', kCtrl, 0x071E}, {'-', kCtrl, 0x0C1F},  {'2', kCtrl, 0x0300},
      {'1', kCtrl, 0},      {'.', kCtrl, 0},       {' ', kCtrl, 0x3920},
      {'x', kAlt, 0x2D00},  {'1', kAlt, 0x7800},   {'9', kAlt, 0x8000},
      {'0', kAlt, 0x8100},  {'-', kAlt, 0x8200},   {'=', kAlt, 0x8300},
      {';', kAlt, 0x2700},  {'\x01', kNone, 0},
      // Alt on the digit row gives the key's own code, whatever Shift makes it type.
      {'!', kAlt, 0x7800},  {')', kAlt, 0x8100},   {'_', kAlt, 0x8200},
      {'+', kAlt, 0x8300},
  };
  for (const Case& c : cases) EXPECT_EQ(host::bios_char_key(c.c, c.mods), c.word) << c.c;
}

// The key behind a word, for a front end that hears only words: its make code from the
// keyboard's scan-code table, and the shift keys the word needs.
TEST(BiosKeys, TheKeyAWordComesFrom) {
  struct Case {
    KeyWord word;
    uint8_t scan;
    KeyMods mods;
  } cases[] = {
      {0x1E61, 0x1E, kNone},  {0x1E41, 0x1E, kShift}, {0x0221, 0x02, kShift},
      {0x092A, 0x09, kShift}, {0x372A, 0x37, kNone},  // Shift+8, then the keypad's *
      {0x1E01, 0x1E, kCtrl},  {0x0300, 0x03, kCtrl},  {0x071E, 0x07, kCtrl},
      {0x7800, 0x02, kAlt},   {0x8200, 0x0C, kAlt},   {0x2D00, 0x2D, kAlt},
      {0x4B00, 0x4B, kNone},  {0x7300, 0x4B, kCtrl},  {0x9B00, 0x4B, kAlt},
      {0x5400, 0x3B, kShift}, {0x6700, 0x44, kCtrl},  {0x8500, 0x57, kNone},
      {0x8C00, 0x58, kAlt},   {0x0F00, 0x0F, kShift}, {0xA500, 0x0F, kAlt},
      {0x011B, 0x01, kNone},  {0x1C0D, 0x1C, kNone},  {0x1C0A, 0x1C, kCtrl},
      {0x0E08, 0x0E, kNone},  {0x3920, 0x39, kNone},  {0x5300, 0x53, kNone},
      {0, 0, kNone},          {0x1234, 0, kNone},
  };
  for (const Case& c : cases) {
    host::KeyOrigin origin = host::key_origin(c.word);
    EXPECT_EQ(int(origin.scan), int(c.scan)) << std::hex << c.word;
    EXPECT_EQ(origin.mods.shift, c.mods.shift) << std::hex << c.word;
    EXPECT_EQ(origin.mods.ctrl, c.mods.ctrl) << std::hex << c.word;
    EXPECT_EQ(origin.mods.alt, c.mods.alt) << std::hex << c.word;
  }
}

// The make codes of a PC keyboard for the keys as USB (and SDL) number them.
TEST(BiosKeys, PhysicalKeysGiveThePcKeyboardsMakeCodes) {
  struct Case {
    int usage;
    uint8_t code;
  } cases[] = {
      {0x04, 0x1E}, {0x1D, 0x2C}, {0x10, 0x32}, {0x1E, 0x02}, {0x27, 0x0B},  // a z m 1 0
      {0x28, 0x1C}, {0x29, 0x01}, {0x2A, 0x0E}, {0x2B, 0x0F}, {0x2C, 0x39},  // enter .. space
      {0x2D, 0x0C}, {0x31, 0x2B}, {0x33, 0x27}, {0x35, 0x29}, {0x38, 0x35},  // - \ ; ` /
      {0x39, 0x3A}, {0x3A, 0x3B}, {0x43, 0x44}, {0x44, 0x57}, {0x45, 0x58},  // caps, F1 F10-12
      {0x47, 0x46}, {0x49, 0x52}, {0x4A, 0x47}, {0x4C, 0x53}, {0x4E, 0x51},  // scroll .. pgdn
      {0x4F, 0x4D}, {0x50, 0x4B}, {0x51, 0x50}, {0x52, 0x48}, {0x53, 0x45},  // arrows, num lock
      {0x56, 0x4A}, {0x57, 0x4E}, {0x58, 0x1C}, {0x59, 0x4F}, {0x5D, 0x4C},  // keypad - + enter 1 5
      {0x61, 0x49}, {0x62, 0x52}, {0x63, 0x53}, {0x64, 0x56},              // keypad 9 0 ., 102nd
      {0xE0, 0x1D}, {0xE1, 0x2A}, {0xE2, 0x38}, {0xE4, 0x1D}, {0xE5, 0x36}, {0xE6, 0x38},
      {0x00, 0x00}, {0x65, 0x00}, {0xE3, 0x00},  // none, the application key, the left GUI key
  };
  for (const Case& c : cases) EXPECT_EQ(host::pc_scan_code(c.usage), c.code) << std::hex << c.usage;
}

TEST(TerminalKeys, BytesAndSequences) {
  struct Case {
    const char* bytes;
    std::vector<KeyWord> words;
  } cases[] = {
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"\x01", {0x1E01}},  // Ctrl+A
      {"\x1a", {0x2C1A}},  // Ctrl+Z
      {"\r", {0x1C0D}},
      {"\t", {0x0F09}},
      {"\x7f", {0x0E08}},
      {"\x1b[A", {0x4800}},
      {"\x1bOB", {0x5000}},  // application cursor keys
      {"\x1b[1;5D", {0x7300}},
      {"\x1b[1;2C", {0x4D00}},
      {"\x1b[Z", {0x0F00}},
      {"\x1bOP", {0x3B00}},
      {"\x1b[1;2P", {0x5400}},
      {"\x1b[1;5P", {0x5E00}},
      {"\x1b[11~", {0x3B00}},
      {"\x1b[15;5~", {0x6200}},
      {"\x1b[24~", {0x8600}},
      {"\x1b[23;3~", {0x8B00}},
      {"\x1b[[A", {0x3B00}},  // Linux console F1
      {"\x1b[3~", {0x5300}},
      {"\x1b[5~", {0x4900}},
      {"\x1b[H", {0x4700}},
      {"\x1b[4~", {0x4F00}},
      {"\x1bx", {0x2D00}},   // Alt+X
      {"\x1b" "1", {0x7800}},  // Alt+1
      {"\x1b\r", {0x1C00}},
      {"\x1b!", {0x7800}},     // Alt+Shift+1: Alt+1
      {"\x1b\x01", {0x1E00}},  // Ctrl+Alt+A: Alt wins
      {"\x1b\x1c", {0x2B00}},  // Ctrl+Alt+\ .
      {"\x1b\t", {0xA500}},
      {"\x1b\x7f", {0x0E00}},
      {"\x1b[?1;2c", {}},  // a terminal's answer, not a key
      {"\x1b[200~", {}},
      {"\xc3\xa9", {}},  // é has no BIOS code
      {"ab\x1b[Bc", {0x1E61, 0x3062, 0x5000, 0x2E63}},
  };
  for (const Case& c : cases) {
    std::string pending = c.bytes;
    host::DecodedKeys keys = host::decode_terminal_keys(pending, false);
    EXPECT_EQ(keys.words, c.words) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(pending, "") << testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(keys.interrupt);
  }
}

// Mouse reports among the keys: the cell from 0, and the driver's buttons (1 left, 2 right,
// 4 middle) pressed or let go; the terminal's button numbers are 0 left, 1 middle, 2 right.
TEST(TerminalKeys, MouseReports) {
  using host::MouseReport;
  struct Case {
    const char* bytes;
    std::vector<MouseReport> reports;
    std::vector<KeyWord> words = {};
  } cases[] = {
      {"\x1b[<0;10;5M", {{9, 4, 1, 0}}},
      {"\x1b[<0;10;5m", {{9, 4, 0, 1}}},
      {"\x1b[<2;1;1M", {{0, 0, 2, 0}}},
      {"\x1b[<1;80;25M", {{79, 24, 4, 0}}},
      {"\x1b[<1;80;25m", {{79, 24, 0, 4}}},
      {"\x1b[<35;300;120M", {{299, 119, 0, 0}}},  // motion, no button
      {"\x1b[<32;7;8M", {{6, 7, 0, 0}}},          // motion, left held
      {"\x1b[<16;3;4M", {{2, 3, 1, 0}}},          // Ctrl+click: still the left button
      {"\x1b[<64;3;4M\x1b[<65;3;4M", {}},         // the wheel
      {"\x1b[<128;3;4M", {}},                     // a button past the third
      {"\x1b[<0;3M", {}},                         // not a report
      // X10: three bytes of value + 32; a release (3) lets go of every button.
      {"\x1b[M !!", {{0, 0, 1, 0}}},
      {"\x1b[M\x22\x2a\x25", {{9, 4, 2, 0}}},
      {"\x1b[M#**", {{9, 9, 0, 7}}},
      {"\x1b[MC**", {{9, 9, 0, 0}}},                 // motion
      {"a\x1b[<0;2;2Mb", {{1, 1, 1, 0}}, {0x1E61, 0x3062}},
  };
  for (const Case& c : cases) {
    std::string pending = c.bytes;
    host::DecodedKeys keys = host::decode_terminal_keys(pending, false);
    EXPECT_EQ(keys.mouse, c.reports) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(keys.words, c.words) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(pending, "") << testing::PrintToString(std::string(c.bytes));
  }
  // Half an X10 report waits for its bytes, which may look like keys.
  for (const char* half : {"\x1b[M ", "\x1b[M a"}) {
    std::string pending = half;
    EXPECT_TRUE(host::decode_terminal_keys(pending, false).mouse.empty());
    EXPECT_EQ(pending, half);
  }
  std::string pending = "\x1b[M ";
  pending += "ab";
  host::DecodedKeys keys = host::decode_terminal_keys(pending, false);
  EXPECT_EQ(keys.mouse, (std::vector<MouseReport>{{64, 65, 1, 0}}));
  EXPECT_TRUE(keys.words.empty());
}

// A cell of the terminal as the screen pixel under its middle: the 320 x 200 picture drawn
// over 80 x 30 cells from (10, 2); text mode, a text cell a cell, from (10, 7), and clipped to
// 60 columns.
TEST(TerminalKeys, TheScreenPixelUnderACell) {
  using host::ScreenCells;
  using host::ScreenPixel;
  struct Case {
    ScreenCells cells;
    int col, row;
    ScreenPixel pixel;
  } cases[] = {
      {{10, 2, 80, 30, 320, 200}, 10, 2, {2, 3}},      // (0.5 x 4, 0.5 x 6.67)
      {{10, 2, 80, 30, 320, 200}, 89, 31, {318, 196}},  // (79.5 x 4, 29.5 x 6.67)
      {{10, 2, 80, 30, 320, 200}, 50, 17, {162, 103}},
      {{10, 2, 80, 30, 320, 200}, 0, 0, {2, 3}},        // outside: the nearest cell
      {{10, 2, 80, 30, 320, 200}, 200, 99, {318, 196}},
      {{10, 7, 80, 25, 640, 400}, 10, 7, {4, 8}},
      {{10, 7, 80, 25, 640, 400}, 89, 31, {636, 392}},
      {{0, 0, 60, 25, 480, 400}, 59, 0, {476, 8}},
      {{0, 0, 0, 0, 0, 0}, 5, 5, {0, 0}},               // nothing drawn yet
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::screen_pixel_at(c.cells, c.col, c.row), c.pixel) << c.col << ", " << c.row;
}

// The terminal's keys held until their repeats stop, on a clock of the test's own.
TEST(TerminalKeys, AKeyIsHeldUntilItsRepeatsStop) {
  using std::chrono::milliseconds;
  host::HeldKeys held;
  const host::HeldKeys::Clock::time_point t0{};
  auto at = [&](int ms) { return t0 + milliseconds(ms); };
  EXPECT_FALSE(held.next_release());
  EXPECT_FALSE(held.press(0x1E, 0, at(0)));
  EXPECT_FALSE(held.press(0x4B, 0x04, at(100)));  // Ctrl+Left, another key
  EXPECT_EQ(held.shift_flags(), 0x04);
  EXPECT_EQ(held.next_release(), at(500));
  EXPECT_EQ(held.release_due(at(499)), std::vector<uint8_t>{});
  EXPECT_EQ(held.release_due(at(500)), std::vector<uint8_t>{0x1E});
  // Left's repeats: each holds it another 200 ms; 'a' again is a press of its own.
  EXPECT_TRUE(held.press(0x4B, 0x04, at(560)));
  EXPECT_TRUE(held.press(0x4B, 0x04, at(600)));
  EXPECT_FALSE(held.press(0x1E, 0x02, at(610)));
  EXPECT_EQ(held.shift_flags(), 0x06);
  EXPECT_EQ(held.next_release(), at(800));
  EXPECT_EQ(held.release_due(at(799)), std::vector<uint8_t>{});
  EXPECT_EQ(held.release_due(at(800)), std::vector<uint8_t>{0x4B});
  EXPECT_EQ(held.shift_flags(), 0x02);
  // Several due at once: in the order their times ran out, not the order they came.
  EXPECT_FALSE(held.press(0x30, 0, at(700)));
  EXPECT_TRUE(held.press(0x1E, 0, at(900)));  // due at 1100, 0x30 at 1200
  EXPECT_EQ(held.release_due(at(5000)), (std::vector<uint8_t>{0x1E, 0x30}));
  EXPECT_FALSE(held.next_release());
  EXPECT_EQ(held.shift_flags(), 0);
  // The key held longer but repeated goes after the one pressed later; a repeat brings the
  // shift keys it came with ('a', then 'A' held on).
  EXPECT_FALSE(held.press(0x1E, 0, at(6000)));  // due at 6500, then 6650
  EXPECT_FALSE(held.press(0x30, 0, at(6100)));  // due at 6600
  EXPECT_TRUE(held.press(0x1E, 0x02, at(6450)));
  EXPECT_EQ(held.shift_flags(), 0x02);
  EXPECT_EQ(held.release_due(at(7000)), (std::vector<uint8_t>{0x30, 0x1E}));
}

TEST(TerminalKeys, CutShortSequencesWaitUnlessFlushed) {
  struct Case {
    const char* bytes;
    std::vector<KeyWord> before;  // decoded at once
    std::vector<KeyWord> flushed;  // what the rest gives when no more arrives
  } cases[] = {
      {"\x1b", {}, {0x011B}},
      {"a\x1b", {0x1E61}, {0x011B}},
      {"\x1b\x1b", {0x011B}, {0x011B}},
      {"\x1b[", {}, {0x1A00}},      // Alt+[
      {"\x1b[1;5", {}, {0x1A00}},
      {"\x1bO", {}, {0x1800}},      // Alt+O
  };
  for (const Case& c : cases) {
    std::string pending = c.bytes;
    EXPECT_EQ(host::decode_terminal_keys(pending, false).words, c.before);
    EXPECT_FALSE(pending.empty());
    EXPECT_EQ(host::decode_terminal_keys(pending, true).words, c.flushed)
        << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(pending, "");
  }
  // The rest arriving later completes the sequence.
  std::string pending = "\x1b[1;";
  host::decode_terminal_keys(pending, false);
  pending += "5A";
  EXPECT_EQ(host::decode_terminal_keys(pending, false).words, std::vector<KeyWord>{0x8D00});
}

TEST(TerminalKeys, CtrlCInterrupts) {
  std::string pending = "a\x03" "b";
  host::DecodedKeys keys = host::decode_terminal_keys(pending, false);
  EXPECT_TRUE(keys.interrupt);
  EXPECT_EQ(keys.words, (std::vector<KeyWord>{0x1E61, 0x3062}));
  // Right after an Esc too: not taken for Alt+C.
  pending = "\x1b\x03";
  keys = host::decode_terminal_keys(pending, false);
  EXPECT_TRUE(keys.interrupt);
  EXPECT_EQ(keys.words, std::vector<KeyWord>{0x011B});
}

#ifdef VGAKIT_HAVE_TERMINAL
// The front end on a pseudo-terminal of the test's own, 100 x 40 cells. What it measures (the
// wait for the rest of a sequence, a key's repeats) goes by the test's clock, which moves only
// when the test moves it, so a slow host changes nothing. What it draws is read off the other
// end as it comes, so that drawing never blocks.
class TerminalOnAPty : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    winsize ws{};
    ws.ws_col = 100, ws.ws_row = 40;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    reader_ = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = read(master_, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_.append(buf, size_t(n));
      }
    });
    std::string error;
    host::MachineOptions options;
    fe_ = host::make_terminal_front_end_on(slave_, options, &error, [this] {
      return host_time_ ? Clock::now() : now_;
    });
    ASSERT_TRUE(fe_) << error;
  }
  void TearDown() override {
    fe_.reset();
    close(slave_);  // the reader then reads the end
    if (reader_.joinable()) reader_.join();
    close(master_);
  }

  void later(int ms) { now_ += std::chrono::milliseconds(ms); }
  // The bytes cross the pseudo-terminal on their own time: they are there once it is readable.
  void type(const char* bytes) {
    ASSERT_EQ(write(master_, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
  }
  std::vector<int> codes() {
    std::vector<int> got;
    while (keyboard_.has_code()) got.push_back(keyboard_.take_code());
    return got;
  }
  // The codes port 0x60 has given since the last look.
  std::vector<int> scan_codes() {
    std::vector<int> got;
    while (keyboard_.has_scan_code()) {
      keyboard_.deliver_scan_code();
      got.push_back(keyboard_.port60());
    }
    return got;
  }
  // True once what the front end drew holds `text`.
  bool drew(const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (drawn_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  int master_ = -1, slave_ = -1;
  Clock::time_point now_ = Clock::now();
  bool host_time_ = false;  // the clock follows the host's from then on
  std::unique_ptr<host::FrontEnd> fe_;
  machine::Keyboard keyboard_;
  std::thread reader_;
  std::mutex mutex_;
  std::string drawn_;
};

// What a program polling the keyboard gets while an escape sequence is still coming.
TEST_F(TerminalOnAPty, HalfASequenceWaitsWithoutHoldingUpTheProgram) {
  // A lone Esc: a poll neither waits for the rest (it would then have the Esc key) nor takes
  // it, up to 40 ms after it came; then the Esc key.
  type("\x1b");
  fe_->pump(keyboard_);
  EXPECT_EQ(codes(), std::vector<int>{});
  later(39);
  fe_->pump(keyboard_);
  EXPECT_EQ(codes(), std::vector<int>{});
  later(1);
  fe_->pump(keyboard_);
  EXPECT_EQ(codes(), std::vector<int>{27});

  // An arrow's bytes arriving apart, within the time, are the one key.
  type("\x1b[");
  fe_->pump(keyboard_);
  later(39);
  type("A");
  fe_->pump(keyboard_);
  EXPECT_EQ(codes(), (std::vector<int>{0, 0x48}));

  // A program waiting for a key gets the Esc when its 40 ms of host time are up, not at the
  // end of a wait of a minute (which would hold the test that long before it failed). The
  // waits also end for the keys above let go.
  host_time_ = true;
  type("\x1b");
  Clock::time_point start = Clock::now();
  for (int i = 0; i < 6 && !keyboard_.has_code(); ++i) fe_->wait(keyboard_, 60.0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(codes(), std::vector<int>{27});
}

// A key's make code at port 0x60 when it comes, its break code once its repeats stop: 500 ms
// after a lone press, 200 ms after the last repeat; its shift keys meanwhile in the flags.
TEST_F(TerminalOnAPty, AKeyIsLetGoOnceItsRepeatsStop) {
  type("A");  // Shift+A
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{0x1E});
  EXPECT_EQ(codes(), std::vector<int>{'A'});
  EXPECT_EQ(keyboard_.shift_flags(), machine::kShiftLeft);
  later(499);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{});
  later(1);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{0x9E});
  EXPECT_EQ(keyboard_.shift_flags(), 0);

  // Held: the repeats are presses again, and the break follows the last.
  type("\x1b[D");
  fe_->pump(keyboard_);
  later(450);
  type("\x1b[D");
  fe_->pump(keyboard_);
  later(100);  // past 500 ms from the first: held on by the repeat
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), (std::vector<int>{0x4B, 0x4B}));
  later(99);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{});
  later(1);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{0xCB});
  EXPECT_EQ(codes(), (std::vector<int>{0, 0x4B, 0, 0x4B}));

  // A repeat that waited in the terminal while the program did not look holds its key on.
  type("x");
  fe_->pump(keyboard_);
  type("x");
  later(800);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), (std::vector<int>{0x2D, 0x2D}));

  later(200);
  fe_->pump(keyboard_);
  EXPECT_EQ(scan_codes(), std::vector<int>{0xAD});

  // A program waiting for a key is woken for the break half a second of host time after the
  // press, not a minute on.
  host_time_ = true;
  type("z");
  std::vector<int> got;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < 6 && got.size() < 2; ++i) {
    fe_->wait(keyboard_, 60.0);
    for (int code : scan_codes()) got.push_back(code);
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(got, (std::vector<int>{0x2C, 0xAC}));
}

// A key that comes with shift keys: its own make code at port 0x60 (the key, not the word's
// high byte), those shift keys in the flags while it is held, none once it is let go.
TEST_F(TerminalOnAPty, AKeysShiftKeysAreHeldWithIt) {
  struct Case {
    const char* bytes;
    int make;
    uint8_t flags;
  } cases[] = {
      {"\x1b[1;5D", 0x4B, machine::kShiftCtrl},  // Ctrl+Left: word 7300h
      {"\x1b" "1", 0x02, machine::kShiftAlt},     // Alt+1: word 7800h
      {"\x01", 0x1E, machine::kShiftCtrl},        // Ctrl+A
      {"!", 0x02, machine::kShiftLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    type(c.bytes);
    fe_->pump(keyboard_);
    EXPECT_EQ(scan_codes(), std::vector<int>{c.make});
    EXPECT_EQ(keyboard_.shift_flags(), c.flags);
    later(500);
    fe_->pump(keyboard_);
    EXPECT_EQ(scan_codes(), std::vector<int>{c.make | 0x80});
    EXPECT_EQ(keyboard_.shift_flags(), 0);
    codes();
  }
}

// The mouse's reports as the screen pixel under the cell: text mode's 80 x 25 cells centred in
// the 100 x 40 from cell (10, 7), so the report of cell 51, 20 (counted from 1) is text cell
// (40, 12), the pixel (324, 200) of 640 x 400, which the driver gives as (320, 96).
TEST_F(TerminalOnAPty, MouseReportsMoveTheMouse) {
  machine::Frame frame;
  frame.mode = machine::DisplayMode::text80x25;
  frame.text.assign(80 * 25, uint16_t(0x0700 | 'Q'));
  frame.cursor_row = 25;
  fe_->present(frame);
  ASSERT_TRUE(drew("QQQQ"));
  machine::Mouse mouse;
  mouse.set_mode(frame.mode);
  auto report = [&](const char* bytes) {
    type(bytes);
    fe_->pump(keyboard_);
    fe_->pump_mouse(mouse);
    return std::vector<int>{mouse.x(), mouse.y(), mouse.buttons()};
  };
  EXPECT_EQ(report("\x1b[<35;51;20M"), (std::vector<int>{320, 96, 0}));
  EXPECT_EQ(report("\x1b[<0;52;21M"), (std::vector<int>{328, 104, 1}));
  EXPECT_EQ(report("\x1b[<2;52;21M"), (std::vector<int>{328, 104, 3}));
  EXPECT_EQ(report("\x1b[<0;52;21m"), (std::vector<int>{328, 104, 2}));
  // Outside the 80 x 25: the nearest cell of them.
  EXPECT_EQ(report("\x1b[<34;1;40M"), (std::vector<int>{0, 192, 2}));
  EXPECT_EQ(report("\x1b[<2;1;40m"), (std::vector<int>{0, 192, 0}));
  // A click within one read: the press now, the release at the next look.
  EXPECT_EQ(report("\x1b[<0;11;8M\x1b[<0;11;8m"), (std::vector<int>{0, 0, 1}));
  fe_->pump_mouse(mouse);
  EXPECT_EQ(mouse.buttons(), 0);
  EXPECT_EQ(codes(), std::vector<int>{});  // none of it is a key
}
#endif

TEST(TerminalText, CodePage437AsUtf8) {
  struct Case {
    uint8_t ch;
    const char* utf8;
  } cases[] = {
      {'A', "A"},         {' ', " "},         {0x00, " "},
      {0x01, "\u263A"},   {0x03, "\u2665"},   {0x1A, "\u2192"},
      {0x7F, "\u2302"},   {0x80, "\u00C7"},   {0x9B, "\u00A2"},
      {0xB0, "\u2591"},   {0xC4, "\u2500"},   {0xC9, "\u2554"},
      {0xDB, "\u2588"},   {0xE1, "\u00DF"},   {0xE3, "\u03C0"},
      {0xF8, "\u00B0"},   {0xFE, "\u25A0"},   {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::cp437_to_utf8(c.ch), c.utf8) << int(c.ch);
}

// The cells' attributes as ANSI colours: VGA numbers blue 1 and red 4 are ANSI's 4 and 1 (cyan
// and brown the same way round); the bright bit takes the 90s.
TEST(TerminalText, CellsInTheirColours) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "0;37;40"}, {0x14, "0;31;44"}, {0x41, "0;34;41"}, {0x1C, "0;91;44"},
      {0x62, "0;32;43"}, {0x03, "0;36;40"}, {0x35, "0;35;46"}, {0x7F, "0;97;47"},
      {0x08, "0;90;40"},
  };
  for (const Case& c : cases) {
    machine::Frame frame;
    frame.text.assign(80 * 25, uint16_t(c.attr << 8 | 'A'));
    frame.cursor_row = 24;  // outside the cells drawn: the cursor stays hidden
    std::string out;
    host::append_text_screen(frame, 1, 2, 3, 4, &out);
    EXPECT_EQ(out, std::string("\x1b[?25l\x1b[5;4H\x1b[") + c.sgr + "mAA\x1b[0m") << int(c.attr);
  }
  // The cursor within them: shown there.
  machine::Frame frame;
  frame.text.assign(80 * 25, uint16_t(0x0700 | 'B'));
  frame.cursor_col = 1;
  std::string out;
  host::append_text_screen(frame, 1, 2, 0, 0, &out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[1;1H\x1b[0;37;40mBB\x1b[0m\x1b[1;2H\x1b[?25h");
}

}  // namespace
