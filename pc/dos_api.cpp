// The plain DOS-facing functions, each a call into the current machine.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "pc/dos.h"
#include "pc/files.h"
#include "pc/machine.h"

using pc::Machine;

TickPointer my_clock;

uint16_t TickPointer::operator*() const {
  Machine& m = Machine::current();
  // Taken before the address is looked at, so every dereference passes a sync point, even one
  // aimed elsewhere. Only the exact pair 0000:046C gives this value; 0040:006C, the same linear
  // address, goes through read16.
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

int cprintf(const char* format, ...) {
  Machine& m = Machine::current();
  m.sync();
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  // The count leaves out the closing NUL, so 255 characters still fit in the small buffer and 256
  // take the second pass.
  if (size_t(n) < sizeof small) {
    m.console().write({small, size_t(n)});
    return n;
  }
  std::vector<char> big(size_t(n) + 1);
  // The first pass used up the argument list, so it has to be started again.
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
  // The state wraps modulo 2^32 and the result is its bits 16 to 30, so 0 to 32767. After srand(1)
  // the first call returns 346.
  g_rand_state = g_rand_state * 22695477u + 1u;
  return int((g_rand_state >> 16) & 0x7FFF);
}
std::FILE* fopen(const char* name, const char* mode) {
  Machine& m = Machine::current();
  m.sync();
  return pc::open_program_file(m.options().program_dir, name, mode);
}
}  // namespace dos

// Leaves by an exception, so a catch-all in the program's own code would swallow the exit.
void dos_exit(int status) { throw pc::ProgramExit{status}; }
