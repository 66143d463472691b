// The true-colour filters on the shape demos' 160 x 120 canvas, next to a byte-by-byte loop
// through far pointers, the plain way the programs are written, for scale.
#include <benchmark/benchmark.h>

#include "lib/filter2.h"
#include "lib/filter3.h"
#include "host/machine.h"

namespace {

// The machine is declared first, so it is built before the constructor body calls farmalloc and
// destroyed after both pictures. Each buffer holds 160 x 120 x 3 = 57600 bytes, which a 16-bit
// index can still span.
struct Canvas {
  host::Machine machine;
  Picture source{160, 120, nullptr, nullptr};
  Picture dest{160, 120, nullptr, nullptr};
  explicit Canvas(const host::MachineOptions& o) : machine(o) {
    source.picture = farmalloc(57600);
    dest.picture = farmalloc(57600);
    // The fixed seed gives every benchmark the same source bytes, so their times compare like with
    // like.
    uint32_t state = 1;
    for (uint16_t i = 0; i < 57600; ++i) {
      state = state * 22695477u + 1;
      source.picture[i] = uint8_t(state >> 16);
    }
  }
};

host::MachineOptions Headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

void PlainLoop(const Picture& s, Picture& d, uint16_t filt) {
  // The outermost pixels have no full 3 x 3 neighbourhood, so they are skipped and keep what dest
  // already held.
  for (uint16_t x = 1; x + 1 < s.x; ++x) {
    for (uint16_t y = 1; y + 1 < s.y; ++y) {
      for (uint16_t ch = 0; ch < 3; ++ch) {
        int16_t sum = 0;
        for (int i = 0; i < 9; ++i) {
          // i / 3 - 1 picks the row and i % 3 - 1 the column. The last neighbour read, at x 159, y
          // 119, channel 2, is byte 57599, so the cast loses nothing on this canvas.
          uint16_t at = uint16_t(3 * ((y + i / 3 - 1) * s.x + (x + i % 3 - 1)) + ch);
          // A kernel takes ten entries, nine weights and then the divisor, so filt is ten times
          // the kernel's number.
          sum = int16_t(sum + s.picture[at] * Filters[filt + i]);
        }
        uint16_t out = uint16_t(3 * (y * s.x + x) + ch);
        d.picture[out] = sum > 0 ? uint8_t(sum / Filters[filt + 9]) : 0;
      }
    }
  }
}

void BM_Filter3(benchmark::State& state) {
  Canvas c(Headless());
  const uint16_t filt = uint16_t(state.range(0));
  for (auto _ : state) {
    vgakit::filter3::Filter(c.source, c.dest, filt);
    benchmark::DoNotOptimize(c.dest.picture[0]);
  }
}

void BM_Filter2(benchmark::State& state) {
  Canvas c(Headless());
  const uint16_t filt = uint16_t(state.range(0));
  for (auto _ : state) {
    // The picture starts empty on each pass and the buffer Filter leaves in it is freed inside the
    // loop, so that cost is timed too; BM_Filter3 reuses one destination.
    Picture d{};
    vgakit::filter2::Filter(c.source, d, filt);
    benchmark::DoNotOptimize(d.picture[0]);
    farfree(d.picture);
  }
}

void BM_PlainLoop(benchmark::State& state) {
  Canvas c(Headless());
  const uint16_t filt = uint16_t(state.range(0));
  for (auto _ : state) {
    PlainLoop(c.source, c.dest, filt);
    benchmark::DoNotOptimize(c.dest.picture[0]);
  }
}

// Kernel 5 (divisor 1) and kernel 2 (divisor 12).
BENCHMARK(BM_Filter3)->Arg(50)->Arg(20);
BENCHMARK(BM_Filter2)->Arg(50)->Arg(20);
BENCHMARK(BM_PlainLoop)->Arg(50)->Arg(20);

}  // namespace
