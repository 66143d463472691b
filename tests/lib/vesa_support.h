// A headless machine for the VESA tests: the vesa1 globals back at their start values, and
// every int 0x10 call logged with the registers it was given and CurBank at that moment.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "lib/vesa1.h"
#include "tests/support/machine_fixture.h"

namespace testing_support {

struct Int10Call {
  REGPACK in;
  int8_t cur_bank;
};

// A window move seen while one pixel is written: its DX, and how many of the pixel's three
// bytes were already in place when the BIOS was asked.
struct SwitchSeen {
  uint16_t dx;
  int bytes_before;
  friend bool operator==(const SwitchSeen&, const SwitchSeen&) = default;
};

inline void reset_vesa_globals() {
  VBEInfo = nullptr;
  ModeInfo = nullptr;
  Regs = REGPACK{};
  WinASegment = BytesPerScanLine = 0;
  CurBank = 0;
  for (uint16_t& a : BankAddr) a = 0;
  CurrentMode = 0;
}

class VesaMachine {
 public:
  explicit VesaMachine(const host::MachineOptions& options = vbe_options()) : fixture_(options) {
    reset_vesa_globals();
    machine().on_interrupt = [this](int number, const REGPACK& in) {
      if (number != 0x10) return;
      calls.push_back({in, CurBank});
      if (also) also(in);
    };
  }
  host::Machine& machine() { return fixture_.machine(); }
  void set_mode(uint8_t mode) { fixture_.set_mode(mode); }
  // Video memory as it stands, window contents included.
  const uint8_t* vram() { return machine().vga().video_memory(); }
  // The logged calls whose AX was `ax` on entry.
  std::vector<Int10Call> calls_with(uint16_t ax) const {
    std::vector<Int10Call> out;
    for (const Int10Call& c : calls)
      if (c.in.r_ax == ax) out.push_back(c);
    return out;
  }

  // Logs into `seen` every 0x4F05 call made while the bytes `want` go to video memory byte
  // `first` on.
  void watch_pixel(uint32_t first, const uint8_t (&want)[3], std::vector<SwitchSeen>* seen) {
    also = [this, first, w0 = want[0], w1 = want[1], w2 = want[2], seen](const REGPACK& in) {
      if (in.r_ax != 0x4F05) return;
      const uint8_t* v = vram();
      const uint8_t w[3] = {w0, w1, w2};
      int n = 0;
      while (n < 3 && v[first + n] == w[n]) ++n;
      seen->push_back({in.r_dx, n});
    };
  }

  std::vector<Int10Call> calls;
  std::function<void(const REGPACK&)> also;  // runs at each logged call, before the BIOS

 private:
  MachineFixture fixture_;
};

}  // namespace testing_support
