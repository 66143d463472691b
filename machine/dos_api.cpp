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
void DosHeap::write_console(std::string_view) { unanswered("cprintf"); }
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
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  if (size_t(n) < sizeof small) {
    dos_backend().write_console({small, size_t(n)});
    return n;
  }
  std::vector<char> big(size_t(n) + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  dos_backend().write_console({big.data(), size_t(n)});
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
