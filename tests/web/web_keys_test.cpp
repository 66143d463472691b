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

}  // namespace
