// The plain DOS-facing functions: calls into the backend in use, and the far block copy and
// fill on its memory; the backend that answers only the heap.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/dos.h"
#include "machine/dos_backend.h"
#include "machine/timer.h"

using machine::dos_backend;

namespace machine {

namespace {
DosBackend* g_backend = nullptr;

[[noreturn]] void unanswered(const char* call) {
  std::fprintf(stderr, "%s: a call the program's heap alone does not answer\n", call);
  std::abort();
}
}  // namespace

DosBackend& dos_backend() {
  if (!g_backend) {
    std::fprintf(stderr, "a platform call was made with no machine running\n");
    std::abort();
  }
  return *g_backend;
}

bool has_dos_backend() { return g_backend != nullptr; }

DosBackend* set_dos_backend(DosBackend* backend) { return std::exchange(g_backend, backend); }

DosHeap::DosHeap(uint32_t heap_bytes)
    : heap_(kHeapSeg, kHeapEndSeg, heap_bytes), previous_(set_dos_backend(this)) {}
DosHeap::~DosHeap() { set_dos_backend(previous_); }

far_ptr<void> DosHeap::data_block(uint16_t) { unanswered("farstatic"); }
uint16_t DosHeap::tick_word() { unanswered("my_clock"); }
void DosHeap::interrupt(int, REGPACK&) { unanswered("intr"); }
uint8_t DosHeap::in(uint16_t) { unanswered("inp"); }
void DosHeap::out(uint16_t, uint8_t) { unanswered("outp"); }
bool DosHeap::kbhit() { unanswered("kbhit"); }
int DosHeap::getch() { unanswered("getch"); }
Console& DosHeap::console() { unanswered("the console"); }
void DosHeap::set_vector(int, InterruptHandler) { unanswered("setvect"); }
InterruptHandler DosHeap::vector(int) const { unanswered("getvect"); }
void DosHeap::bios_timer_interrupt() { unanswered("int 08h"); }
void DosHeap::bios_keyboard_interrupt() { unanswered("int 09h"); }
void DosHeap::delay(unsigned) { unanswered("delay"); }
std::FILE* DosHeap::open_file(const char* name, const char* mode) { return std::fopen(name, mode); }
void DosHeap::exit(int) { unanswered("dos_exit"); }

}  // namespace machine

TickPointer my_clock;

uint16_t TickPointer::operator*() const {
  machine::DosBackend& m = dos_backend();
  uint16_t value = m.tick_word();
  // Read where the pointer points, as a far pointer would.
  return seg == 0 && off == 0x46C ? value : m.memory().read16(seg, off);
}

void intr(int intno, REGPACK* regs) { dos_backend().interrupt(intno, *regs); }
uint8_t inp(uint16_t port) { return dos_backend().in(port); }
void outp(uint16_t port, uint8_t value) { dos_backend().out(port, value); }
int kbhit() { return dos_backend().kbhit() ? 1 : 0; }
int getch() { return dos_backend().getch(); }

namespace {
// The BIOS's handlers, what getvect gives before a program sets its own: the timer's raises
// 1Ch, the keyboard's buffers the key just delivered, 1Ch's does nothing.
void bios_int08() { dos_backend().bios_timer_interrupt(); }
void bios_int09() { dos_backend().bios_keyboard_interrupt(); }
void bios_int1c() {}
InterruptHandler bios_handler(int intno) {
  switch (intno) {
    case 0x08: return bios_int08;
    case 0x09: return bios_int09;
    case 0x1C: return bios_int1c;
    default: return nullptr;
  }
}
}  // namespace

void setvect(int intno, InterruptHandler handler) {
  machine::DosBackend& m = dos_backend();
  m.sync();
  // Setting the BIOS's own handler back is taking the program's away.
  m.set_vector(intno, handler == bios_handler(intno) ? nullptr : handler);
}

InterruptHandler getvect(int intno) {
  machine::DosBackend& m = dos_backend();
  InterruptHandler h = m.vector(intno);
  return h ? h : bios_handler(intno);
}

void sound(unsigned hz) {
  // PIT channel 2 as a square wave of 1,193,182 / hz, let through to the speaker.
  const uint32_t divisor = hz == 0 ? 0 : uint32_t(machine::kPitHz / hz);
  outp(0x43, 0xB6);
  outp(0x42, uint8_t(divisor));
  outp(0x42, uint8_t(divisor >> 8));
  outp(0x61, uint8_t(inp(0x61) | 0x03));
}

void nosound() { outp(0x61, uint8_t(inp(0x61) & 0xFC)); }

void delay(unsigned ms) { dos_backend().delay(ms); }

void gotoxy(int x, int y) {
  machine::DosBackend& m = dos_backend();
  m.sync();
  if (x < 1 || x > 80 || y < 1 || y > 25) return;  // off the screen: the cursor stays
  m.console().set_cursor(x - 1, y - 1);
}

int wherex() { return dos_backend().console().column() + 1; }
int wherey() { return dos_backend().console().row() + 1; }

void textcolor(int colour) {
  machine::Console& c = dos_backend().console();
  c.set_text_attribute(uint8_t((c.text_attribute() & 0x70) | (colour & 0x8F)));
}

void textbackground(int colour) {
  machine::Console& c = dos_backend().console();
  c.set_text_attribute(uint8_t((c.text_attribute() & 0x8F) | (colour & 0x07) << 4));
}

void clrscr() {
  machine::DosBackend& m = dos_backend();
  m.sync();
  m.console().clear();
}

int putch(int c) {
  machine::DosBackend& m = dos_backend();
  m.sync();
  char ch = char(c);
  m.console().write({&ch, 1});
  return c & 0xFF;
}

int cputs(const char* text) {
  machine::DosBackend& m = dos_backend();
  m.sync();
  m.console().write(text);
  return 0;
}


far_ptr<void> farmalloc(uint32_t bytes) { return dos_backend().heap().allocate(bytes); }
void farfree(far_ptr<void> block) { dos_backend().heap().release(block); }
far_ptr<void> farstatic(uint16_t bytes) { return dos_backend().data_block(bytes); }

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

// The bytes from p's offset to the end of its segment, or to the edge of window A (a view of
// video memory, not the bytes of the address space around it) when that comes first.
uint32_t room(far_ptr<void> p) {
  const uint32_t linear = p.linear(), end = machine::kWindowLinear + machine::kWindowSpan;
  uint32_t n = kSegmentBytes - p.off;
  if (linear < machine::kWindowLinear) n = std::min(n, machine::kWindowLinear - linear);
  else if (linear < end) n = std::min(n, end - linear);
  return n;
}

}  // namespace

namespace machine {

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

}  // namespace machine

int cprintf(const char* format, ...) {
  machine::DosBackend& m = dos_backend();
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
std::FILE* fopen(const char* name, const char* mode) { return dos_backend().open_file(name, mode); }
}  // namespace dos

void dos_exit(int status) {
  dos_backend().exit(status);
  __builtin_unreachable();  // every backend's exit ends the run
}
