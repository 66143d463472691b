// The real-mode address space: conventional memory, the BIOS data area, the video areas.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "machine/far_ptr.h"

namespace machine {

// Well-known places in the address space.
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kTickWordOff = 0x006C;    // 32-bit tick count, low word first
constexpr uint16_t kShiftFlagsOff = 0x0017;   // keyboard shift flags (byte)
constexpr uint16_t kVideoModeOff = 0x0049;   // current BIOS video mode (byte)
constexpr uint16_t kCursorPosOff = 0x0050;   // page 0 cursor: column, row (bytes)
constexpr uint16_t kDataSeg = 0x1000;        // the program's data segment (farstatic)
constexpr uint16_t kHeapSeg = 0x2000;        // first paragraph of the programs' heap
constexpr uint16_t kHeapEndSeg = 0xA000;     // conventional memory ends at 640 KB
constexpr uint16_t kWindowSeg = 0xA000;      // graphics window A, 64 KB
constexpr uint16_t kTextSeg = 0xB800;        // colour text screen
constexpr uint16_t kVideoBiosSeg = 0xC000;   // video BIOS ROM: VBE mode list, OEM string

// Zeroed bytes starting on a 4 KB boundary. The address space and video memory both live in
// such blocks, so that window A and each window position lie at the same offset in their 4 KB
// pages: the window copies run up to ten times slower when source and destination are a few
// bytes apart modulo 4 KB (16, say), as two heap blocks can be.
struct PageAlignedDelete {
  void operator()(uint8_t* p) const;
};
using PageAlignedBytes = std::unique_ptr<uint8_t[], PageAlignedDelete>;
PageAlignedBytes allocate_page_aligned(size_t bytes);

// Owns the address space and points memory_base at it for its lifetime; window A is its own
// 64 KB at 0xA0000 until a view of video memory is set.
class Memory {
 public:
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t* at(uint32_t linear) { return host_address(linear); }
  uint8_t* at(uint16_t seg, uint16_t off) { return at((uint32_t(seg) << 4) + off); }
  uint8_t read8(uint16_t seg, uint16_t off) { return *at(seg, off); }
  void write8(uint16_t seg, uint16_t off, uint8_t v) { *at(seg, off) = v; }
  uint16_t read16(uint16_t seg, uint16_t off);
  void write16(uint16_t seg, uint16_t off, uint16_t v);
  uint32_t read32(uint16_t seg, uint16_t off);
  void write32(uint16_t seg, uint16_t off, uint32_t v);

  // Makes window A show the 64 KB at `view` (null: the address space's own bytes again).
  void set_window_view(uint8_t* view);

 private:
  PageAlignedBytes bytes_;
  uint8_t* previous_base_;
  uint8_t* previous_window_;
};

}  // namespace machine
