/*
 * Owns the zeroed address space that far pointers reach through memory_base, and builds wider
 * little-endian accesses from single bytes.
 */
#include "pc/memory.h"

namespace pc {

uint8_t* memory_base = nullptr;

// The earlier base is kept for the destructor, so nested instances must be destroyed in reverse
// order.
Memory::Memory() : bytes_(new uint8_t[kAddressSpace]()), previous_base_(memory_base) {
  memory_base = bytes_.get();
}

Memory::~Memory() { memory_base = previous_base_; }

uint16_t Memory::read16(uint16_t seg, uint16_t off) {
  // The offset wraps inside the segment: a word at 0xFFFF takes its high byte from offset 0.
  return uint16_t(read8(seg, off) | (read8(seg, uint16_t(off + 1)) << 8));
}

void Memory::write16(uint16_t seg, uint16_t off, uint16_t v) {
  write8(seg, off, uint8_t(v));
  write8(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

uint32_t Memory::read32(uint16_t seg, uint16_t off) {
  return read16(seg, off) | (uint32_t(read16(seg, uint16_t(off + 2))) << 16);
}

void Memory::write32(uint16_t seg, uint16_t off, uint32_t v) {
  write16(seg, off, uint16_t(v));
  write16(seg, uint16_t(off + 2), uint16_t(v >> 16));
}

}  // namespace pc
