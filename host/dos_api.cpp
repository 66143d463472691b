// The plain DOS-facing functions: calls into the current machine, and the far block copy
// and fill on its memory.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/dos.h"
#include "host/files.h"
#include "host/machine.h"

using pc::Machine;

TickPointer my_clock;

uint16_t TickPointer::operator*() const {
  Machine& m = Machine::current();
  uint16_t value = m.tick_word();
  // Read where the pointer points, as a far pointer would.
  return seg == 0 && off == 0x46C ? value : m.memory().read16(seg, off);
}

void intr(int intno, REGPACK* regs) { Machine::current().interrupt(intno, *regs); }
uint8_t inp(uint16_t port) { return Machine::current().in(port); }
void outp(uint16_t port, uint8_t value) { Machine::current().out(port, value); }
int kbhit() { return Machine::current().kbhit() ? 1 : 0; }
int getch() { return Machine::current().getch(); }

far_ptr<void> farmalloc(uint32_t bytes) { return Machine::current().heap().allocate(bytes); }
void farfree(far_ptr<void> block) { Machine::current().heap().release(block); }
far_ptr<void> farstatic(uint16_t bytes) { return Machine::current().data_block(bytes); }

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

// The bytes from p's offset to the end of its segment, or to the edge of window A (a view of
// video memory, not the bytes of the address space around it) when that comes first.
uint32_t room(far_ptr<void> p) {
  const uint32_t linear = p.linear(), end = pc::kWindowLinear + pc::kWindowSpan;
  uint32_t n = kSegmentBytes - p.off;
  if (linear < pc::kWindowLinear) n = std::min(n, pc::kWindowLinear - linear);
  else if (linear < end) n = std::min(n, end - linear);
  return n;
}

}  // namespace

namespace pc {

far_ptr<void> far_copy_in_runs(far_ptr<void> dest, far_ptr<void> src, uint32_t n) {
  far_ptr<void> d = dest, s = src;
  while (n > 0) {
    uint32_t run = std::min({n, room(d), room(s)});
    std::memcpy(d.host(), s.host(), run);
    d.off = uint16_t(d.off + run);
    s.off = uint16_t(s.off + run);
    n -= run;
  }
  return dest;
}

far_ptr<void> far_fill_in_runs(far_ptr<void> dest, int c, uint32_t n) {
  far_ptr<void> d = dest;
  while (n > 0) {
    uint32_t run = std::min(n, room(d));
    std::memset(d.host(), c, run);
    d.off = uint16_t(d.off + run);
    n -= run;
  }
  return dest;
}

}  // namespace pc

int cprintf(const char* format, ...) {
  Machine& m = Machine::current();
  m.sync();
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  if (size_t(n) < sizeof small) {
    m.console().write({small, size_t(n)});
    return n;
  }
  std::vector<char> big(size_t(n) + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  m.console().write({big.data(), size_t(n)});
  return n;
}

namespace dos {
namespace {
uint32_t g_rand_state = 1;
}
void srand(uint32_t seed) { g_rand_state = seed; }
int rand() {
  g_rand_state = g_rand_state * 22695477u + 1u;
  return int((g_rand_state >> 16) & 0x7FFF);
}
std::FILE* fopen(const char* name, const char* mode) {
  Machine& m = Machine::current();
  m.sync();
  if (mode[0] == 'r') m.note_read(name);
  if (const pc::PictureFiles* pictures = m.pictures())
    if (std::FILE* f = pictures->open(name, mode)) return f;
  return pc::open_program_file(m.options().program_dir, name, mode);
}
}  // namespace dos

void dos_exit(int status) { pc::end_run(status); }
