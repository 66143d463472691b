// The programs' heap: paragraph-aligned blocks in conventional memory, with a set capacity
// so that running out of memory can be caused on purpose.
#pragma once
#include <cstdint>
#include <map>

#include "machine/far_ptr.h"

namespace machine {

class Heap {
 public:
  // Blocks come from [first_seg, end_seg); at most `capacity` bytes (rounded up to
  // paragraphs per block) are handed out at any time.
  Heap(uint16_t first_seg, uint16_t end_seg, uint32_t capacity);

  far_ptr<void> allocate(uint32_t bytes);
  // Releasing null or a pointer that is not a live block does nothing.
  void release(far_ptr<void> block);

  uint32_t capacity() const { return capacity_; }
  uint32_t in_use() const { return in_use_paras_ * 16; }
  size_t live_blocks() const { return blocks_.size(); }

 private:
  uint16_t first_seg_;
  uint16_t end_seg_;
  uint32_t capacity_;
  uint32_t in_use_paras_ = 0;
  std::map<uint16_t, uint32_t> blocks_;  // segment -> paragraphs
};

}  // namespace machine
