// The browser's KeyboardEvent key and code, with modifiers, turned into BIOS keystroke words
// (the codes as the BIOS gives them: scan code high, ASCII low).
#include <gtest/gtest.h>

#include "host/web/web_host.h"

namespace {

struct KeyCase {
  const char* key;
  const char* code;
  host::KeyMods mods;
  machine::KeyWord word;
};

TEST(WebKeys, KeyboardEventsBecomeBiosWords) {
  const KeyCase cases[] = {
      {"a", "KeyA", {}, 0x1E61},
      {"A", "KeyA", {.shift = true}, 0x1E41},
      {"a", "KeyA", {.ctrl = true}, 0x1E01},
      {"x", "KeyX", {.alt = true}, 0x2D00},
      {" ", "Space", {}, 0x3920},
      {"Enter", "Enter", {}, 0x1C0D},
      {"Escape", "Escape", {}, 0x011B},
      {"Tab", "Tab", {.shift = true}, 0x0F00},
      {"F1", "F1", {.shift = true}, 0x5400},
      {"F12", "F12", {}, 0x8600},
      {"ArrowUp", "ArrowUp", {}, 0x4800},
      {"ArrowUp", "ArrowUp", {.alt = true}, 0x9800},
      {"Home", "Numpad7", {}, 0x4700},   // the keypad without Num Lock
      {"7", "Numpad7", {}, 0x0837},      // with it: the digit, as the top row gives it
      {"+", "NumpadAdd", {}, 0x4E2B},    // the grey keys have scan codes of their own
      {"Enter", "NumpadEnter", {}, 0x1C0D},
      {"/", "NumpadDivide", {.ctrl = true}, 0x9500},
      {"Shift", "ShiftLeft", {.shift = true}, 0},  // a modifier alone
      {"Dead", "Quote", {}, 0},
      {"é", "KeyE", {}, 0},  // outside ASCII
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(host::bios_word_for(c.key, c.code, c.mods), c.word);
  }
}

// The key's make code, for port 0x60: by its place (a PC's scan-code table; the grey keys as
// their plain twins, since no E0h prefix is sent), whatever the layout types there; from the
// word where the page names no place (the key bar).
TEST(WebKeys, KeysGiveTheirMakeCodes) {
  const struct {
    const char* code;
    machine::KeyWord word;
    uint8_t scan;
  } cases[] = {
      {"KeyA", 0x1E61, 0x1E},       {"KeyQ", 0x1E61, 0x10},  // 'a' typed on an AZERTY layout
      {"ShiftLeft", 0, 0x2A},       {"ShiftRight", 0, 0x36}, {"ControlLeft", 0, 0x1D},
      {"ControlRight", 0, 0x1D},    {"AltLeft", 0, 0x38},    {"CapsLock", 0, 0x3A},
      {"Escape", 0x011B, 0x01},     {"Backquote", 0x2960, 0x29}, {"Space", 0x3920, 0x39},
      {"F10", 0x4400, 0x44},        {"F11", 0x8500, 0x57},   {"F12", 0x8600, 0x58},
      {"ArrowLeft", 0x4B00, 0x4B},  {"Numpad4", 0x4B00, 0x4B}, {"ArrowDown", 0x5000, 0x50},
      {"Delete", 0x5300, 0x53},     {"NumpadDecimal", 0x532E, 0x53},
      {"NumpadEnter", 0x1C0D, 0x1C}, {"NumpadDivide", 0x352F, 0x35},
      {"NumpadMultiply", 0x372A, 0x37}, {"IntlBackslash", 0x565C, 0x56},
      {"", 0x1E61, 0x1E},           {"", 0x4B00, 0x4B},      {"", 0x0F09, 0x0F},
      {"", 0x7300, 0x4B},           // Ctrl+Left: the left arrow's key
      {"Unidentified", 0, 0},       {"", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(int(host::make_code_for(c.code, c.word)), int(c.scan)) << c.code << " " << c.word;
}

}  // namespace
