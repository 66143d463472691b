// vbefill: sets VESA mode 0x10F and fills the true-colour screen with red, pixel by pixel
// through the banked window, then waits for a key. The final line reports the fill rate
// measured with the tick counter: fills per second over the one fill, 0 when the fill took
// less than a tick. Without the VESA BIOS or the mode: text mode, one line on standard
// error, exit status 1.
#include <cstdio>

#include "lib/picture_record.h"
#include "lib/vesa1.h"
#include "lib/video_mode.h"
#include "vbefill/draw24pixel.h"

namespace {

int give_up(const char* what) {
  SetVideoMode(0x03);
  std::fprintf(stderr, "vbefill: %s\n", what);
  return 1;
}

}  // namespace

int dos_main() {
  SetVideoMode(0x13);
  if (!IsVBE()) return give_up("no VESA BIOS Extension (function 0x4F00 failed)");
  if (!VESASetMode(0x10F))
    return give_up("the VESA BIOS does not offer mode 0x10F (320 x 200, 24 bits per pixel)");
  VESASwitchBank(0);

  uint16_t start = *my_clock;
  for (int32_t index = 0; index < 64000; ++index) Draw24Pixel(index, 255, 0, 0);
  uint16_t ticks = uint16_t(*my_clock - start);
  float end = ticks == 0 ? 0.0f : float(18.2 / ticks);

  getch();
  SetVideoMode(0x03);
  cprintf("Frames per second:%f\n", double(end));
  return 0;
}
