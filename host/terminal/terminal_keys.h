// Bytes from a terminal in raw mode turned into BIOS keystroke words: printable characters,
// control characters, and the escape sequences of xterm-like terminals and the Linux console.
#pragma once
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace host {

using namespace ::machine;

struct DecodedKeys {
  std::vector<KeyWord> words;
  bool interrupt = false;  // Ctrl+C was typed
};

// Decodes the complete keys at the front of `pending` and removes their bytes. A sequence
// cut short (a lone Esc, half a CSI) stays in `pending` unless `flush`, when it is decoded
// as what arrived: a lone Esc is the Esc key. Unknown sequences are dropped whole.
DecodedKeys decode_terminal_keys(std::string& pending, bool flush);

}  // namespace host
