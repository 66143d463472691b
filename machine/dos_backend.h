// What answers the calls of dos.h: the machine a program runs on (the host's, with its
// devices, clock and front end), or a DosHeap for code that only needs the programs'
// memory and heap (the kernel lab). One is in use at a time.
#pragma once
#include <cstdint>
#include <cstdio>

#include "machine/console.h"
#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/memory.h"

namespace machine {

class DosBackend {
 public:
  virtual Memory& memory() = 0;
  virtual Heap& heap() = 0;
  virtual Console& console() = 0;
  // The sync point every call of a program passes (the clock, the screen, the input).
  virtual void sync() = 0;
  // farstatic's block in the data segment; null when the segment is full.
  virtual far_ptr<void> data_block(uint16_t bytes) = 0;
  virtual uint16_t tick_word() = 0;
  virtual void interrupt(int number, REGPACK& regs) = 0;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual bool kbhit() = 0;
  virtual int getch() = 0;
  // setvect and getvect: the program's handler for 08h, 09h or 1Ch (null: the BIOS's).
  virtual void set_vector(int number, InterruptHandler handler) = 0;
  virtual InterruptHandler vector(int number) const = 0;
  // The BIOS's own handlers for 08h and 09h.
  virtual void bios_timer_interrupt() = 0;
  virtual void bios_keyboard_interrupt() = 0;
  virtual void delay(unsigned ms) = 0;
  // dos::fopen: the program's file `name`.
  virtual std::FILE* open_file(const char* name, const char* mode) = 0;
  // dos_exit: never returns.
  [[noreturn]] virtual void exit(int status) = 0;

 protected:
  ~DosBackend() = default;
};

// The backend in use; with none, one line on standard error and the process aborts.
DosBackend& dos_backend();
bool has_dos_backend();
// Makes `backend` (null: none) the one in use and returns the one before.
DosBackend* set_dos_backend(DosBackend* backend);

// The programs' memory and a heap of `heap_bytes`, in use while it lives (the one in use
// before comes back after it), and files opened as named; any other call of dos.h is not
// answered (one line naming it, and the process aborts).
class DosHeap final : public DosBackend {
 public:
  explicit DosHeap(uint32_t heap_bytes = uint32_t(kHeapEndSeg - kHeapSeg) * 16);
  ~DosHeap();
  DosHeap(const DosHeap&) = delete;
  DosHeap& operator=(const DosHeap&) = delete;

  Memory& memory() override { return memory_; }
  Heap& heap() override { return heap_; }
  Console& console() override;
  void sync() override {}
  far_ptr<void> data_block(uint16_t bytes) override;
  uint16_t tick_word() override;
  void interrupt(int number, REGPACK& regs) override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  bool kbhit() override;
  int getch() override;
  void set_vector(int number, InterruptHandler handler) override;
  InterruptHandler vector(int number) const override;
  void bios_timer_interrupt() override;
  void bios_keyboard_interrupt() override;
  void delay(unsigned ms) override;
  std::FILE* open_file(const char* name, const char* mode) override;
  [[noreturn]] void exit(int status) override;

 private:
  Memory memory_;
  Heap heap_;
  DosBackend* previous_;
};

}  // namespace machine
