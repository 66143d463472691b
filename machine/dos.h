// The DOS-facing interface of the emulated PC: what a DOS compiler's runtime gave a program.
// The library and the programs include this header and nothing else of machine/ or host/.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "machine/far_ptr.h"

// Registers passed to and returned from a BIOS interrupt.
struct REGPACK {
  uint16_t r_ax, r_bx, r_cx, r_dx, r_bp, r_si, r_di, r_ds, r_es, r_flags;
};

// Calls BIOS interrupt `intno` (0x10: video BIOS with its VBE functions) with `regs`.
void intr(int intno, REGPACK* regs);
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// Non-zero while a keystroke is waiting; does not consume it.
int kbhit();
// Waits for a keystroke and returns its code; keys without ASCII give 0, then the scan code.
int getch();

// The programs' heap. Blocks start at offset 0 of their own segment, so up to 65535 bytes
// are reachable with 16-bit offsets. A failed allocation returns a null pointer.
far_ptr<void> farmalloc(uint32_t bytes);
void farfree(far_ptr<void> block);
// A block in the program's data segment that lives until exit (what a static array would be);
// reachable by the BIOS through segment:offset. Null when the data segment is full.
far_ptr<void> farstatic(uint16_t bytes);

// The runtime's far block copy and fill: `n` bytes from dest on (and from src on), each
// pointer's offset wrapping modulo 65536 inside its own segment, as the byte-by-byte walk
// through far pointers does. The two blocks of a copy do not share bytes. Both return dest.
// A block that does not wrap and lies all in window A or all outside it is one host copy or
// fill, inline so that a short one of a constant size stays a few moves.
namespace machine {
// A copy or fill that wraps or meets an edge of window A: one run per stretch up to the
// nearest segment end or window edge.
far_ptr<void> far_copy_in_runs(far_ptr<void> dest, far_ptr<void> src, uint32_t n);
far_ptr<void> far_fill_in_runs(far_ptr<void> dest, int c, uint32_t n);
}  // namespace machine

inline far_ptr<void> _fmemcpy(far_ptr<void> dest, far_ptr<void> src, uint32_t n) {
  if (n > 0x10000u - dest.off || n > 0x10000u - src.off ||
      !machine::host_contiguous(dest.linear(), n) || !machine::host_contiguous(src.linear(), n)) [[unlikely]]
    return machine::far_copy_in_runs(dest, src, n);
  std::memcpy(dest.host(), src.host(), n);
  return dest;
}

inline far_ptr<void> _fmemset(far_ptr<void> dest, int c, uint32_t n) {
  if (n > 0x10000u - dest.off || !machine::host_contiguous(dest.linear(), n)) [[unlikely]]
    return machine::far_fill_in_runs(dest, c, n);
  std::memset(dest.host(), c, n);
  return dest;
}

// Interrupt handlers a program installs, as DOS compilers name them: 09h (keyboard), 08h
// (timer) and 1Ch (user timer tick) are called at the machine's sync points in the order a
// PC raises them (08h, then 09h). getvect gives the handler in place (the BIOS's until one is
// set): a handler chains to the old one by calling it. A write of 20h to port 0x20 (the end
// of interrupt) is accepted.
using InterruptHandler = void (*)();
void setvect(int intno, InterruptHandler handler);
InterruptHandler getvect(int intno);

// The PC speaker: a square wave of `hz` (PIT channel 2), and silence.
void sound(unsigned hz);
void nosound();
// Waits `ms` milliseconds of the run's clock.
void delay(unsigned ms);

// The console helpers: the text cursor (1-based column x, row y), the colours of what putch,
// cputs and cprintf write, and a clear screen in the background colour.
void gotoxy(int x, int y);
int wherex();
int wherey();
void textcolor(int colour);
void textbackground(int colour);
void clrscr();
int putch(int c);
int cputs(const char* text);

// Formatted console output: at the text cursor of the emulated screen (drawn with the
// BIOS font in graphics modes) and on the host's standard output.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The BIOS tick word at 0040:006C. Reading it through the pointer brings the machine's
// clock up to date first, so a polling loop sees time pass.
struct TickPointer {
  uint16_t off = 0x46C;
  uint16_t seg = 0;
  uint16_t operator*() const;
};
extern TickPointer my_clock;
inline constexpr uint16_t FP_SEG(const TickPointer& p) { return p.seg; }
inline constexpr uint16_t FP_OFF(const TickPointer& p) { return p.off; }

namespace dos {
// The program's pseudo-random generator: 32-bit state times 22695477 plus 1, bits 16..30.
void srand(uint32_t seed);
int rand();
// The C runtime's fopen. A relative name is looked up in the program's current directory
// (the machine's --dir); a file opened for reading that is not there is looked for among the
// sample pictures installed with the programs.
std::FILE* fopen(const char* name, const char* mode);
}  // namespace dos

// Ends the program at once with `status`, through the platform's restore path.
[[noreturn]] void dos_exit(int status);

// Each program defines its entry point; the platform owns main().
int dos_main();
