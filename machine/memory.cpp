/*
 * Backs the emulated address space with one zeroed block and points the globals used by far
 * pointers at it. Memory saves the earlier memory_base and window_base and restores them when
 * destroyed, so overlapping instances must end in reverse order of creation.
 */
#include "machine/memory.h"

#include <new>

namespace machine {

uint8_t* memory_base = nullptr;
uint8_t* window_base = nullptr;
void (*timer_bytes_hook)() = nullptr;

void timer_bytes_touched() {
  if (timer_bytes_hook) timer_bytes_hook();
}

namespace {
constexpr std::align_val_t kPageAlignment{4096};
}  // namespace

// Storage from the aligned operator new[] has to be released with the same alignment.
void PageAlignedDelete::operator()(uint8_t* p) const { ::operator delete[](p, kPageAlignment); }

PageAlignedBytes allocate_page_aligned(size_t bytes) {
  PageAlignedBytes p(static_cast<uint8_t*>(::operator new[](bytes, kPageAlignment)));
  std::memset(p.get(), 0, bytes);
  return p;
}

Memory::Memory()
    : bytes_(allocate_page_aligned(kAddressSpace)),
      previous_base_(memory_base),
      previous_window_(window_base) {
  memory_base = bytes_.get();
  set_window_view(nullptr);
}

Memory::~Memory() {
  memory_base = previous_base_;
  window_base = previous_window_;
}

void Memory::set_window_view(uint8_t* view) {
  window_base = view ? view : bytes_.get() + kWindowLinear;
}

// The second byte's offset wraps within the segment: a word at offset 0xFFFF takes its high byte
// from offset 0.
uint16_t Memory::read16(uint16_t seg, uint16_t off) {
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

}  // namespace machine
