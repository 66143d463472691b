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

#include "host/terminal/terminal_front_end.h"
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
// The front end on a pseudo-terminal of the test's own: what a program polling the keyboard
// gets while an escape sequence is still coming. The wait for the rest is measured by the
// test's clock, which moves only when the test moves it, so a slow host changes nothing.
TEST(TerminalInput, HalfASequenceWaitsWithoutHoldingUpTheProgram) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  using Clock = std::chrono::steady_clock;
  Clock::time_point now = Clock::now();
  bool host_time = false;  // the clock follows the host's from then on
  std::string error;
  host::MachineOptions options;
  auto fe = host::make_terminal_front_end_on(slave, options, &error, [&] {
    return host_time ? Clock::now() : now;
  });
  ASSERT_TRUE(fe) << error;
  auto later = [&](int ms) { now += std::chrono::milliseconds(ms); };
  // The bytes cross the pseudo-terminal on their own time: they are there once it is readable.
  auto type = [&](const char* bytes) {
    ASSERT_EQ(write(master, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
  };
  auto codes = [](machine::Keyboard& k) {
    std::vector<int> got;
    while (k.has_code()) got.push_back(k.take_code());
    return got;
  };
  machine::Keyboard keyboard;

  // A lone Esc: a poll neither waits for the rest (it would then have the Esc key) nor takes
  // it, up to 40 ms after it came; then the Esc key.
  type("\x1b");
  fe->pump(keyboard);
  EXPECT_EQ(codes(keyboard), std::vector<int>{});
  later(39);
  fe->pump(keyboard);
  EXPECT_EQ(codes(keyboard), std::vector<int>{});
  later(1);
  fe->pump(keyboard);
  EXPECT_EQ(codes(keyboard), std::vector<int>{27});

  // An arrow's bytes arriving apart, within the time, are the one key.
  type("\x1b[");
  fe->pump(keyboard);
  later(39);
  type("A");
  fe->pump(keyboard);
  EXPECT_EQ(codes(keyboard), (std::vector<int>{0, 0x48}));

  // A program waiting for a key gets the Esc when its 40 ms of host time are up, not at the
  // end of a wait of a minute (which would hold the test that long before it failed).
  host_time = true;
  type("\x1b");
  Clock::time_point start = Clock::now();
  for (int i = 0; i < 3 && !keyboard.has_code(); ++i) fe->wait(keyboard, 60.0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(codes(keyboard), std::vector<int>{27});

  fe.reset();
  close(slave);
  close(master);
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
