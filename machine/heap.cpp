#include "machine/heap.h"

namespace machine {

Heap::Heap(uint16_t first_seg, uint16_t end_seg, uint32_t capacity)
    : first_seg_(first_seg), end_seg_(end_seg), capacity_(capacity) {}

far_ptr<void> Heap::allocate(uint32_t bytes) {
  // A zero-byte request still gets a block of its own, so that success is never null.
  uint32_t paras = bytes == 0 ? 1 : (bytes + 15) / 16;
  if (bytes > 0xFFFFF || (uint64_t(in_use_paras_) + paras) * 16 > capacity_) return nullptr;
  // First fit between the live blocks.
  uint32_t candidate = first_seg_;
  for (const auto& [seg, size] : blocks_) {
    if (candidate + paras <= seg) break;
    candidate = uint32_t(seg) + size;
  }
  if (candidate + paras > end_seg_) return nullptr;
  blocks_.emplace(uint16_t(candidate), paras);
  in_use_paras_ += paras;
  return {uint16_t(candidate), 0};
}

void Heap::release(far_ptr<void> block) {
  if (block.off != 0) return;
  auto it = blocks_.find(block.seg);
  if (it == blocks_.end()) return;
  in_use_paras_ -= it->second;
  blocks_.erase(it);
}

}  // namespace machine
