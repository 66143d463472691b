// The machine options every program takes: where the screen goes, the key script,
// screenshots, the program's directory, the clock, the VESA BIOS, the heap, the time-out.
#pragma once
#include "pc/printable.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/timer.h"
#include "pc/vbe_bios.h"

namespace pc {

enum class DisplayKind { automatic, window, terminal, none };

// Conventional memory from the heap's first paragraph to 640 KB.
constexpr uint32_t kMaxHeapBytes = (uint32_t(kHeapEndSeg) - kHeapSeg) * 16;

struct MachineOptions {
  DisplayKind display = DisplayKind::automatic;
  std::vector<ScriptedKey> keys;
  std::string record_dir;                 // empty: no screenshots
  bool scaled_screenshots = false;        // Ctrl+F5: as the window shows it, not the mode's pixels
  std::string program_dir;                // the program's current directory; empty: the process's
  std::optional<ClockKind> clock;         // default: virtual without a display, else real
  std::optional<uint32_t> ticks;          // default: virtual 0, real the host's time of day
  uint32_t polls_per_tick = 1;
  VbeKind vbe = VbeKind::present;
  uint16_t vbe_granularity_kb = 64;
  uint32_t heap_bytes = kMaxHeapBytes;
  std::optional<double> timeout_seconds;  // default: 60 without a display, else none
  bool aspect = true;                     // window: 4:3 aspect correction
  bool help = false;
  bool version = false;

  ClockKind clock_kind() const;
};

// Parses argv[1..]; on failure returns false with one line naming the problem.
bool parse_options(int argc, char** argv, MachineOptions* options, std::string* error);
std::string usage(const std::string& program);

}  // namespace pc
