// The host's keys as the BIOS reports them: the keystroke word for a key and its shift keys.
#pragma once
#include <cstdint>

#include "machine/keyboard.h"

namespace host {

using namespace ::machine;

// Keys without a character of their own, as the host reports them.
enum class HostKey {
  esc, backspace, tab, enter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, pgup, left, right, end, down, pgdn, ins, del,
  kp_divide, kp_multiply, kp_minus, kp_plus, kp_enter,
};

struct KeyMods {
  bool shift = false, ctrl = false, alt = false;
};

// The keystroke word the BIOS gives for `key` with `mods` (Alt over Ctrl over Shift, as the
// BIOS looks at them); 0 for a combination that gives none.
KeyWord bios_key(HostKey key, KeyMods mods);
// The word for a character key: `c` is the character typed (Shift already applied, 'A',
// '!'), with Ctrl or Alt held or not; 0 for a combination that gives none (Ctrl+1).
KeyWord bios_char_key(char c, KeyMods mods);

// The key a keystroke word comes from, for a front end that hears only words (a terminal):
// the make code of the key itself, whatever shift keys changed its word (Ctrl+Left is key
// 4Bh, Alt+1 key 02h, Shift+F1 key 3Bh), and the shift keys held for that word (Shift for
// 'A' and '!', none for a word that needs none, 'a' or Esc). Scan 0 for a word no key gives.
struct KeyOrigin {
  uint8_t scan = 0;
  KeyMods mods;
};
KeyOrigin key_origin(KeyWord word);

// The make code a PC keyboard sends for the key with USB HID usage `usage` (keyboard page;
// SDL's scan codes and the browser's key codes name keys by it); 0 for a key it does not
// have. The grey keys give their codes without the E0h prefix.
uint8_t pc_scan_code(int usage);

}  // namespace host
