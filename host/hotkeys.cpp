/*
 * Finds a keystroke word's hotkey in kHotkeys and maps some hotkeys to machine commands.
 */
#include "host/hotkeys.h"

namespace host {

using namespace ::machine;

std::optional<Hotkey> hotkey_for(KeyWord word, bool terminal) {
  // Pause has word 0 in the table, so in the window a 0 would otherwise match it.
  if (word == 0) return std::nullopt;
  for (const HotkeyEntry& h : kHotkeys)
    if (h.word == word && (terminal ? h.terminal : h.window)) return h.hotkey;
  return std::nullopt;
}

std::optional<MachineCommand> command_for(Hotkey hotkey) {
  switch (hotkey) {
    case Hotkey::slower: return MachineCommand::slower;
    case Hotkey::faster: return MachineCommand::faster;
    case Hotkey::pause: return MachineCommand::pause;
    default: return std::nullopt;
  }
}

}  // namespace host
