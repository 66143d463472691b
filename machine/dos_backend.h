// What answers the calls of dos.h: the machine a program runs on (the host's, with its
// devices, clock and front end), or a DosHeap for code that only needs the programs'
// memory and heap (the kernel lab). One is in use at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/memory.h"

namespace machine {

class DosBackend {
 public:
  virtual Memory& memory() = 0;
  virtual Heap& heap() = 0;
  // farstatic's block in the data segment; null when the segment is full.
  virtual far_ptr<void> data_block(uint16_t bytes) = 0;
  virtual uint16_t tick_word() = 0;
  virtual void interrupt(int number, REGPACK& regs) = 0;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  virtual bool kbhit() = 0;
  virtual int getch() = 0;
  // cprintf's text, formatted.
  virtual void write_console(std::string_view text) = 0;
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
  far_ptr<void> data_block(uint16_t bytes) override;
  uint16_t tick_word() override;
  void interrupt(int number, REGPACK& regs) override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  bool kbhit() override;
  int getch() override;
  void write_console(std::string_view text) override;
  std::FILE* open_file(const char* name, const char* mode) override;
  [[noreturn]] void exit(int status) override;

 private:
  Memory memory_;
  Heap heap_;
  DosBackend* previous_;
};

}  // namespace machine
