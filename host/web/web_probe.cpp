// What the browser tests ask of the module's clock where it runs (a worker of the page, on
// the browser's coarse performance.now()): the VGA's beam and the tick word as a program
// that paces itself by the retrace sees them, on the real clock and with no front end.
#include <emscripten.h>

#include "host/machine.h"
#include "machine/dos.h"
#include "machine/timer.h"

namespace {

host::MachineOptions real_clock_options() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  o.clock = machine::ClockKind::real;
  return o;
}

// The end of a vertical retrace under way, then the start of the next.
void wait_retrace() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
}

}  // namespace

// Of `frames` frames, how many showed exactly the VGA's 400 line blanks (display-disabled
// edges of input status bit 0 from one retrace's start to the next).
extern "C" EMSCRIPTEN_KEEPALIVE int vgakit_probe_full_frames(int frames) {
  host::Machine machine(real_clock_options());
  wait_retrace();
  int full = 0;
  for (int f = 0; f < frames; ++f) {
    int blanks = 0;
    bool disabled = true, left_retrace = false;
    for (;;) {
      const uint8_t status = inp(0x3DA);
      if ((status & 1) && !disabled) ++blanks;
      disabled = status & 1;
      if (!(status & 8)) left_retrace = true;
      else if (left_retrace) break;
    }
    if (blanks == int(machine::kShownLines)) ++full;
  }
  return full;
}

// The ticks of the machine's timer that `frames` retrace-paced frames take, from the start
// of a retrace.
extern "C" EMSCRIPTEN_KEEPALIVE int vgakit_probe_retrace_ticks(int frames) {
  host::Machine machine(real_clock_options());
  machine::Timer& timer = machine.timer();
  wait_retrace();
  const uint16_t start = timer.tick_word();
  for (int f = 0; f < frames; ++f) wait_retrace();
  return uint16_t(timer.tick_word() - start);
}
