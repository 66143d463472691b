#include "host/host_keys.h"

#include <cctype>
#include <cstring>

namespace host {

using namespace ::machine;

namespace {

// Per key: the word alone, with Shift, with Ctrl, with Alt (enhanced keyboard codes, the
// 0xE0 prefix of the grey keys turned into 0 as DOS's two-code read gives it).
constexpr KeyWord kHostKeys[][4] = {
    {0x011B, 0x011B, 0x011B, 0x0100},  // esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // enter
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // f1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // f2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // f3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // f4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // f5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // f6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // f7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // f8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // f9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // f10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // f11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // f12
    {0x4700, 0x4700, 0x7700, 0x9700},  // home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // up
    {0x4900, 0x4900, 0x8400, 0x9900},  // pgup
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // end
    {0x5000, 0x5000, 0x9100, 0xA000},  // down
    {0x5100, 0x5100, 0x7600, 0xA100},  // pgdn
    {0x5200, 0x5200, 0x9200, 0xA200},  // ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // del
    {0x352F, 0x352F, 0x9500, 0xA400},  // keypad /
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // keypad enter
};
static_assert(sizeof kHostKeys / sizeof kHostKeys[0] == size_t(HostKey::kp_enter) + 1);

}  // namespace

KeyWord bios_key(HostKey key, KeyMods mods) {
  const KeyWord* codes = kHostKeys[size_t(key)];
  return mods.alt ? codes[3] : mods.ctrl ? codes[2] : mods.shift ? codes[1] : codes[0];
}

KeyWord bios_char_key(char c, KeyMods mods) {
  auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u > 0x7E) return 0;
  KeyWord plain = key_word_for_char(c);
  KeyWord scan = plain & 0xFF00;
  if (c == ' ') return plain;  // the space bar gives 0x3920 with any shift key
  if (mods.alt) {
    // The digit row, 1 to = (scan codes 0x02 to 0x0D), has codes of its own under Alt.
    if (scan >= 0x0200 && scan <= 0x0D00) return KeyWord(scan + 0x7600);
    return scan;
  }
  if (mods.ctrl) {
    if (std::isalpha(u)) return KeyWord(scan | (u & 0x1F));
    switch (c) {
      case '[': case '{': return 0x1A1B;
      case '\\': case '|': return 0x2B1C;
      case ']': case '}': return 0x1B1D;
      case '6': case '^': return 0x071E;
      case '-': case '_': return 0x0C1F;
      case '2': case '@': return 0x0300;
      default: return 0;
    }
  }
  return plain;
}

KeyOrigin key_origin(KeyWord word) {
  if (!word) return {};
  // The shift keys in the order the BIOS's own look at them, fewest first.
  constexpr KeyMods kTries[] = {{}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const KeyMods& mods : kTries)
    for (size_t k = 0; k <= size_t(HostKey::kp_enter); ++k)
      if (bios_key(HostKey(k), mods) == word) return {make_code(kHostKeys[k][0]), mods};
  // A character that needs Shift ('A', '!') has it held; one that does not is tried first,
  // as Ctrl and Alt give the same word for both ('a' and 'A', '1' and '!').
  auto shifted = [](int c) { return std::isupper(c) || std::strchr("~!@#$%^&*()_+{}|:\"<>?", c); };
  for (const KeyMods& mods : kTries)
    for (bool with_shift : {false, true})
      for (int c = 0x20; c <= 0x7E; ++c) {
        if (bool(shifted(c)) != with_shift || bios_char_key(char(c), mods) != word) continue;
        KeyOrigin origin{uint8_t(key_word_for_char(char(c)) >> 8), mods};
        origin.mods.shift = origin.mods.shift || with_shift;
        return origin;
      }
  return {};
}

uint8_t pc_scan_code(int usage) {
  // Usages 04h-63h in order: letters, digits, Enter to the keypad's full stop.
  static constexpr uint8_t kMain[] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
      0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,                    // 1-0
      0x1C, 0x01, 0x0E, 0x0F, 0x39,        // enter, esc, backspace, tab, space
      0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B,  // - = [ ] \ and the key beside Enter
      0x27, 0x28, 0x29, 0x33, 0x34, 0x35,  // ; ' ` , . /
      0x3A,                                // caps lock
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // F1-F12
      0x37, 0x46, 0x45,                    // print screen, scroll lock, pause
      0x52, 0x47, 0x49, 0x53, 0x4F, 0x51,  // insert, home, page up, delete, end, page down
      0x4D, 0x4B, 0x50, 0x48,              // right, left, down, up
      0x45, 0x35, 0x37, 0x4A, 0x4E, 0x1C,  // num lock, keypad / * - + enter
      0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,  // keypad 1-9 0 .
  };
  if (usage >= 0x04 && usage < 0x04 + int(sizeof kMain)) return kMain[usage - 0x04];
  switch (usage) {
    case 0x64: return 0x56;  // the key left of Z on European keyboards
    case 0xE0: case 0xE4: return 0x1D;  // ctrl
    case 0xE1: return 0x2A;             // left shift
    case 0xE5: return 0x36;             // right shift
    case 0xE2: case 0xE6: return 0x38;  // alt
    default: return 0;
  }
}

}  // namespace host
