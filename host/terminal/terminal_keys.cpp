#include "host/terminal/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "host/host_keys.h"

namespace host {

using namespace ::machine;

namespace {

constexpr char kEsc = 0x1B, kCtrlC = 0x03;

// Modifier parameter of xterm sequences: 1 + (shift 1, alt 2, ctrl 4).
KeyMods mods_from_param(int m) {
  KeyMods mods;
  if (m >= 2) {
    mods.shift = (m - 1) & 1;
    mods.alt = (m - 1) & 2;
    mods.ctrl = (m - 1) & 4;
  }
  return mods;
}

// The key a sequence's final byte names (CSI A, SS3 P ...), if any.
bool key_for_final(char final, HostKey* key) {
  switch (final) {
    case 'A': *key = HostKey::up; return true;
    case 'B': *key = HostKey::down; return true;
    case 'C': *key = HostKey::right; return true;
    case 'D': *key = HostKey::left; return true;
    case 'H': *key = HostKey::home; return true;
    case 'F': *key = HostKey::end; return true;
    case 'P': *key = HostKey::f1; return true;
    case 'Q': *key = HostKey::f2; return true;
    case 'R': *key = HostKey::f3; return true;
    case 'S': *key = HostKey::f4; return true;
    default: return false;
  }
}

// The key of "CSI n ~".
bool key_for_tilde(int n, HostKey* key) {
  switch (n) {
    case 1: case 7: *key = HostKey::home; return true;
    case 2: *key = HostKey::ins; return true;
    case 3: *key = HostKey::del; return true;
    case 4: case 8: *key = HostKey::end; return true;
    case 5: *key = HostKey::pgup; return true;
    case 6: *key = HostKey::pgdn; return true;
    case 11: case 12: case 13: case 14: case 15:
      *key = HostKey(int(HostKey::f1) + n - 11); return true;
    case 17: case 18: case 19: case 20: case 21:
      *key = HostKey(int(HostKey::f6) + n - 17); return true;
    case 23: *key = HostKey::f11; return true;
    case 24: *key = HostKey::f12; return true;
    default: return false;
  }
}

// A control character or printable byte, with `mods` held besides (Alt after an Esc); 0
// when it gives no key.
KeyWord word_for_byte(unsigned char b, KeyMods mods) {
  switch (b) {
    case 0x0D: return bios_key(HostKey::enter, mods);
    case 0x09: return bios_key(HostKey::tab, mods);
    case 0x7F: case 0x08: return bios_key(HostKey::backspace, mods);
    default: break;
  }
  if (b < 0x20) {
    // The other control characters: Ctrl with the key that types them (0x00 Ctrl+2 or
    // Ctrl+Space, 0x01 to 0x1A Ctrl+A to Ctrl+Z, then Ctrl+[ \ ] 6 -).
    static constexpr char kCtrlKey[] = "2abcdefghijklmnopqrstuvwxyz[\\]6-";
    mods.ctrl = true;
    return bios_char_key(kCtrlKey[b], mods);
  }
  if (b <= 0x7E) return bios_char_key(char(b), mods);
  return 0;
}

enum class Parse { done, incomplete };

// The mouse driver's mask of a terminal's button number (0 left, 1 middle, 2 right).
constexpr int kButtonMask[4] = {1, 4, 2, 0};

// A mouse report's button code (its low two bits the button, 32 for motion, 64 a wheel,
// 128 the buttons past the third), at the 1-based cell `x`, `y`; `release` for SGR's "m".
// X10's release says no button (3): all are let go. Nothing for a wheel or an extra button.
std::optional<MouseReport> mouse_report(int code, int x, int y, bool release) {
  if (code & (64 | 128)) return std::nullopt;
  MouseReport r;
  r.col = x > 0 ? x - 1 : 0;
  r.row = y > 0 ? y - 1 : 0;
  int mask = kButtonMask[code & 3];
  if (code & 32) return r;  // motion, with or without a button held
  if (release || (code & 3) == 3)
    r.released = (code & 3) == 3 ? 1 | 2 | 4 : mask;
  else
    r.pressed = mask;
  return r;
}

// Parses the escape sequence at the front of `s` (s[0] is Esc). Sets `used` to its length,
// `word` to its key (0: none) and `mouse` to its mouse report, if it is one.
Parse parse_escape(const std::string& s, size_t* used, KeyWord* word,
                   std::optional<MouseReport>* mouse) {
  *word = 0;
  if (s.size() < 2) return Parse::incomplete;
  char intro = s[1];
  // X10's mouse report: CSI M and three bytes, each its value plus 32.
  if (intro == '[' && s.size() >= 3 && s[2] == 'M') {
    if (s.size() < 6) return Parse::incomplete;
    *used = 6;
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(s[i])) - 32; };
    *mouse = mouse_report(byte(3), byte(4), byte(5), false);
    return Parse::done;
  }
  if (intro == '[' || intro == 'O') {
    // Linux console: CSI [ A..E are F1..F5.
    if (intro == '[' && s.size() >= 3 && s[2] == '[') {
      if (s.size() < 4) return Parse::incomplete;
      *used = 4;
      if (s[3] >= 'A' && s[3] <= 'E') *word = bios_key(HostKey(int(HostKey::f1) + s[3] - 'A'), {});
      return Parse::done;
    }
    std::vector<int> params(1, 0);
    size_t i = 2;
    for (; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= '0' && c <= '9') params.back() = params.back() * 10 + (c - '0');
      else if (c == ';') params.push_back(0);
      else if (c >= 0x20 && c <= 0x3F) continue;  // other parameter and intermediate bytes
      else break;
      if (params.back() > 9999) params.back() = 9999;
    }
    if (i == s.size()) return Parse::incomplete;
    *used = i + 1;
    char final = s[i];
    if (final < 0x40 || final > 0x7E) {  // not a sequence after all: drop the introducer
      *used = 2;
      return Parse::done;
    }
    if (intro == '[' && s[2] == '<') {  // SGR's mouse report: CSI < code ; x ; y M or m
      if ((final == 'M' || final == 'm') && params.size() == 3)
        *mouse = mouse_report(params[0], params[1], params[2], final == 'm');
      return Parse::done;
    }
    HostKey key;
    if (final == '~') {
      if (key_for_tilde(params[0], &key))
        *word = bios_key(key, mods_from_param(params.size() > 1 ? params[1] : 0));
    } else if (final == 'Z') {
      *word = bios_key(HostKey::tab, {true, false, false});
    } else if (key_for_final(final, &key)) {
      // "CSI 1;5A" carries the modifiers second, "SS3 5P" first.
      int m = params.size() > 1 ? params[1] : params[0];
      *word = bios_key(key, mods_from_param(m));
    }
    return Parse::done;
  }
  // Esc before another key: that key with Alt (the terminal's meta prefix). Not before a
  // second Esc, nor before Ctrl+C, which must still end the run.
  *used = 2;
  if (intro == kEsc || intro == kCtrlC) {
    *used = 1;
    *word = bios_key(HostKey::esc, {});
    return Parse::done;
  }
  *word = word_for_byte(static_cast<unsigned char>(intro), {false, false, true});
  return Parse::done;
}

}  // namespace

DecodedKeys decode_terminal_keys(std::string& pending, bool flush) {
  DecodedKeys out;
  size_t pos = 0;
  while (pos < pending.size()) {
    unsigned char b = static_cast<unsigned char>(pending[pos]);
    if (b == kCtrlC) {
      out.interrupt = true;
      ++pos;
      continue;
    }
    if (b == kEsc) {
      size_t used = 0;
      KeyWord word = 0;
      std::optional<MouseReport> mouse;
      if (parse_escape(pending.substr(pos), &used, &word, &mouse) == Parse::incomplete) {
        if (!flush) break;
        // What arrived of a cut-short sequence: Esc alone is the key, Esc [ is Alt+[.
        unsigned char next = static_cast<unsigned char>(pending[pos + 1]);
        word = pending.size() - pos == 1 ? bios_key(HostKey::esc, {})
                                         : word_for_byte(next, {false, false, true});
        used = pending.size() - pos;
      }
      if (word) out.words.push_back(word);
      if (mouse) out.mouse.push_back(*mouse);
      pos += used;
      continue;
    }
    if (KeyWord word = word_for_byte(b, {})) out.words.push_back(word);
    ++pos;  // bytes of UTF-8 characters give no key: the BIOS has no code for them
  }
  pending.erase(0, pos);
  return out;
}

ScreenPixel screen_pixel_at(const ScreenCells& cells, int col, int row) {
  auto at = [](int cell, int first, int count, int pixels) {
    if (count <= 0 || pixels <= 0) return 0;
    int i = std::clamp(cell - first, 0, count - 1);
    return int((int64_t(i) * 2 + 1) * pixels / (int64_t(count) * 2));
  };
  return {at(col, cells.left, cells.cols, cells.width), at(row, cells.top, cells.rows, cells.height)};
}

bool HeldKeys::press(uint8_t scan, uint8_t shift_flags, Clock::time_point now) {
  for (Held& h : held_) {
    if (h.scan != scan) continue;
    h.due = now + kNextRepeat;
    h.shift_flags = shift_flags;
    return true;
  }
  held_.push_back({scan, shift_flags, now + kFirstRepeat});
  return false;
}

std::vector<uint8_t> HeldKeys::release_due(Clock::time_point now) {
  std::vector<Held> due;
  std::erase_if(held_, [&](const Held& h) {
    if (h.due > now) return false;
    due.push_back(h);
    return true;
  });
  std::stable_sort(due.begin(), due.end(), [](const Held& a, const Held& b) { return a.due < b.due; });
  std::vector<uint8_t> scans;
  for (const Held& h : due) scans.push_back(h.scan);
  return scans;
}

std::optional<HeldKeys::Clock::time_point> HeldKeys::next_release() const {
  std::optional<Clock::time_point> next;
  for (const Held& h : held_)
    if (!next || h.due < *next) next = h.due;
  return next;
}

uint8_t HeldKeys::shift_flags() const {
  uint8_t flags = 0;
  for (const Held& h : held_) flags |= h.shift_flags;
  return flags;
}

}  // namespace host
