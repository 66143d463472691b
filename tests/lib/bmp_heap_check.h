// Watches the programs' heap around a load: everything outside the blocks a picture holds
// must keep the pattern painted before the call.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/picture_record.h"
#include "machine/memory.h"

namespace bmp_fixture {

// The heap hands out blocks first fit from its start, so a load's blocks (at most 65535 +
// 768 bytes) lie well inside this stretch.
constexpr uint32_t kWatchedBytes = 0x30000;
constexpr uint8_t kPaint = 0xA5;

inline uint8_t* heap_start() { return machine::memory_base + uint32_t(machine::kHeapSeg) * 16; }

inline void paint_heap() { std::memset(heap_start(), kPaint, kWatchedBytes); }

// Empty when nothing outside P's pixel block (`pixel_bytes` long) and palette changed;
// otherwise names the first changed byte.
inline std::string heap_damage(const Picture& P, uint32_t pixel_bytes, bool has_palette) {
  const uint32_t base = uint32_t(machine::kHeapSeg) * 16;
  auto inside = [&](uint32_t at, far_ptr<uint8_t> block, uint32_t bytes) {
    return block && at >= block.linear() && at < block.linear() + bytes;
  };
  // Compares a word at a time and looks closer only where a word differs.
  uint64_t paint;
  std::memset(&paint, kPaint, sizeof paint);
  for (uint32_t i = 0; i < kWatchedBytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, heap_start() + i, 8);
    if (word == paint) continue;
    for (uint32_t j = i; j < i + 8; ++j) {
      uint32_t at = base + j;
      if (inside(at, P.picture, pixel_bytes) || (has_palette && inside(at, P.palette, 768)))
        continue;
      if (heap_start()[j] != kPaint) return "heap byte " + std::to_string(j) + " changed";
    }
  }
  return {};
}

}  // namespace bmp_fixture
