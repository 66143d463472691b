#include "host/host_keys.h"

#include <cctype>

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

}  // namespace host
