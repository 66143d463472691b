// A DOS program that keeps time the ways DOS programs do, and reports what it saw. The first
// key names the way it reads the tick count: 'c' my_clock, 'f' a far pointer to 0040:006C,
// 'z' a far pointer to 0000:046C, 'i' int 1Ah AH=00h, 'a' all four, the first of them
// taking turns from frame to frame. It spins until the count changes (through each way it
// uses, so that it starts on a tick edge), then for 700 frames waits for the vertical
// retrace, polls the keyboard and reads the count. It prints
//   "frames 700 ticks T still S differ D"
// T: ticks counted over the frames; S: the most frames in a row that saw the same count;
// D: frames in which the ways it used did not all see the same count.
#include "machine/dos.h"

namespace {

constexpr int kFrames = 700;

uint16_t read_count(char way) {
  switch (way) {
    case 'c':
      return *my_clock;
    case 'f':
      return *far_ptr<volatile uint16_t>(0x40, 0x6C);
    case 'z':
      return *MK_FP<volatile uint16_t>(0, 0x46C);
    default: {
      REGPACK r{};
      r.r_ax = 0x0000;
      intr(0x1A, &r);
      return r.r_dx;
    }
  }
}

void wait_retrace() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
}

}  // namespace

int dos_main() {
  const char chosen = char(getch());
  const char all[] = {'c', 'f', 'z', 'i'};
  const char* ways = chosen == 'a' ? all : &chosen;
  const int count = chosen == 'a' ? 4 : 1;
  for (int w = 0; w < count; ++w) {
    const uint16_t start = read_count(ways[w]);
    while (read_count(ways[w]) == start) {
    }
  }
  const uint16_t first = read_count(ways[0]);
  uint16_t last = first;
  int still = 1, longest = 1, differ = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    wait_retrace();
    kbhit();
    const uint16_t now = read_count(ways[frame % count]);
    for (int w = 1; w < count; ++w)
      if (read_count(ways[(frame + w) % count]) != now) {
        ++differ;
        break;
      }
    still = now == last ? still + 1 : 1;
    if (still > longest) longest = still;
    last = now;
  }
  cprintf("frames %d ticks %u still %d differ %d\n", kFrames, unsigned(uint16_t(last - first)),
          longest, differ);
  return 0;
}
