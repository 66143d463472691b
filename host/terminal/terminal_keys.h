// Bytes from a terminal in raw mode turned into BIOS keystroke words: printable characters,
// control characters, and the escape sequences of xterm-like terminals and the Linux console.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace host {

using namespace ::machine;

// A mouse report of the terminal: where the pointer is, and the buttons it pressed or let go
// of there, as masks of the mouse driver's (1 left, 2 right, 4 middle). A report of motion
// presses and releases none.
struct MouseReport {
  int col = 0, row = 0;  // the character cell, from 0 at the top left
  int pressed = 0, released = 0;
  bool operator==(const MouseReport&) const = default;
};

// Where the screen is drawn on the terminal: its top-left cell, its size in cells, and the
// screen pixels those cells show (the whole screen, scaled; in text mode 8 x 16 a cell).
struct ScreenCells {
  int left = 0, top = 0, cols = 0, rows = 0;
  int width = 0, height = 0;
};
struct ScreenPixel {
  int x = 0, y = 0;
  bool operator==(const ScreenPixel&) const = default;
};
// The screen pixel under the middle of cell (col, row), kept within what is shown.
ScreenPixel screen_pixel_at(const ScreenCells& cells, int col, int row);

// What came from the terminal: the keys and the mouse reports, each in the order it came.
struct DecodedKeys {
  std::vector<KeyWord> words;
  std::vector<MouseReport> mouse;
  bool interrupt = false;  // Ctrl+C was typed
};

// Decodes the complete keys and mouse reports at the front of `pending` and removes their
// bytes. Mouse reports come in the SGR encoding ("CSI < b;x;y M", "m" on a release) or, from
// terminals without it, the X10 one ("CSI M" and three bytes); wheel turns give none. A sequence
// cut short (a lone Esc, half a CSI) stays in `pending` unless `flush`, when it is decoded
// as what arrived: a lone Esc is the Esc key. Unknown sequences are dropped whole.
DecodedKeys decode_terminal_keys(std::string& pending, bool flush);

// A terminal says when a key is typed, never when it is let go: a key counts as held from
// its press until the terminal's key repeat stops bringing it back. Held down, a key comes
// again after the repeat delay (about half a second), then at the repeat rate (ten or more a
// second); so a key is let go kFirstRepeat after its press when no repeat came, and
// kNextRepeat after its last repeat once one did. Keys are told apart by their make codes
// ('a' and 'A' are one key).
class HeldKeys {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstRepeat{500}, kNextRepeat{200};

  // The key `scan` came at `now`, with the shift keys `shift_flags` (the BIOS's bits) held
  // for it; true when it was held already (the terminal's repeat).
  bool press(uint8_t scan, uint8_t shift_flags, Clock::time_point now);
  // The keys let go by `now`, in the order their times ran out; they are held no more.
  std::vector<uint8_t> release_due(Clock::time_point now);
  // When the next key is let go; nothing while none is held.
  std::optional<Clock::time_point> next_release() const;
  // The shift keys held for the keys held.
  uint8_t shift_flags() const;

 private:
  struct Held {
    uint8_t scan, shift_flags;
    Clock::time_point due;
  };
  std::vector<Held> held_;
};

}  // namespace host
