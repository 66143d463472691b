// Watches the programs' heap around a load: everything outside the blocks a picture holds
// must keep the pattern painted before the call.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/picture_record.h"
#include "pc/memory.h"

namespace bmp_fixture {

// The heap hands out blocks first fit from its start, so a load's blocks (at most 65535 +
// 768 bytes) lie well inside this stretch.
constexpr uint32_t kWatchedBytes = 0x30000;
constexpr uint8_t kPaint = 0xA5;

inline uint8_t* heap_start() { return pc::memory_base + uint32_t(pc::kHeapSeg) * 16; }

inline void paint_heap() { std::memset(heap_start(), kPaint, kWatchedBytes); }

// Empty when nothing outside P's pixel block (`pixel_bytes` long) and palette changed;
// otherwise names the first changed byte.
inline std::string heap_damage(const Picture& P, uint32_t pixel_bytes, bool has_palette) {
  const uint32_t base = uint32_t(pc::kHeapSeg) * 16;
  for (uint32_t i = 0; i < kWatchedBytes; ++i) {
    uint32_t at = base + i;
    if (P.picture && at >= P.picture.linear() && at < P.picture.linear() + pixel_bytes) continue;
    if (has_palette && P.palette && at >= P.palette.linear() && at < P.palette.linear() + 768)
      continue;
    if (heap_start()[i] != kPaint) return "heap byte " + std::to_string(i) + " changed";
  }
  return {};
}

}  // namespace bmp_fixture
