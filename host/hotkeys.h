// The front ends' own keys (fullscreen, screenshot, speed, pause, the legend), which never reach the
// program: one table for the front ends, --help and the manual page.
#pragma once
#include <optional>

#include "host/front_end.h"
#include "machine/keyboard.h"

namespace host {

using namespace ::machine;

enum class Hotkey { fullscreen, screenshot, slower, faster, pause, legend };
struct HotkeyEntry {
  Hotkey hotkey;
  const char* keys;     // as a person reads them
  KeyWord word;         // the BIOS keystroke word the key gives (0: a key without one)
  bool window, terminal;  // the front ends that take it
  const char* action;
};
inline constexpr HotkeyEntry kHotkeys[] = {
    {Hotkey::fullscreen, "Alt+Enter", 0x1C00, true, false, "fullscreen on and off"},
    {Hotkey::screenshot, "Ctrl+F5", 0x6200, true, false,
     "save the screen as PROGRAM-NNNN.png (in the --record directory, else the current one)"},
    {Hotkey::slower, "Ctrl+F11", 0x8900, true, true, "halve the speed (--speed)"},
    {Hotkey::faster, "Ctrl+F12", 0x8A00, true, true,
     "double the speed (back to max past 100,000,000)"},
    {Hotkey::pause, "Pause", 0, true, false, "stop the program and its clock until pressed again"},
    {Hotkey::pause, "Ctrl+P", 0x1910, false, true, "the same, in the terminal"},
    {Hotkey::legend, "F1", 0x3B00, true, true,
     "show or hide the keys, the program's and these, over the screen"},
};
// The hotkey `word` is in the window (terminal: false) or the terminal, if any.
std::optional<Hotkey> hotkey_for(KeyWord word, bool terminal);
// The machine command a hotkey gives, if it is one.
std::optional<MachineCommand> command_for(Hotkey hotkey);

}  // namespace host
