// The kit's drawing calls (vgakit/draw.h) on the 256-colour screen (argument 0) and the
// true-colour screen through the banked window (argument 1): the whole screen filled, a
// disc, a diagonal line, a line of text in the 8 x 16 font, a 64 x 64 picture with a
// transparent colour.
#include <benchmark/benchmark.h>

#include "host/machine.h"
#include "lib/draw.h"
#include "lib/vesa1.h"

namespace {

host::MachineOptions headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

struct Screen {
  host::Machine machine{headless()};
  explicit Screen(const benchmark::State& state) {
    VBEInfo = nullptr, ModeInfo = nullptr, CurBank = 0;
    SetScreen(state.range(0) ? 0x10F : 0x13);
  }
  uint32_t colour(const benchmark::State& state) const {
    return state.range(0) ? Rgb(200, 100, 50) : 42;
  }
};

void BM_FillRectScreen(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) {
    FillRect(0, 0, 319, 199, s.colour(state));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64000);  // pixels
}
BENCHMARK(BM_FillRectScreen)->Arg(0)->Arg(1);

void BM_FillCircle90(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) {
    FillCircle(160, 100, 90, s.colour(state));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillCircle90)->Arg(0)->Arg(1);

void BM_DrawLineDiagonal(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) {
    DrawLine(0, 0, 319, 199, s.colour(state));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLineDiagonal)->Arg(0)->Arg(1);

void BM_DrawText40(benchmark::State& state) {
  Screen s(state);
  for (auto _ : state) {
    DrawText(0, 92, "The quick brown fox jumps over the lazy", s.colour(state), 0, 16);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawText40)->Arg(0)->Arg(1);

void BM_BlitPixels64(benchmark::State& state) {
  Screen s(state);
  static uint8_t pixels[64 * 64 * 3];
  for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = uint8_t(i % 7 ? i : 0);
  for (auto _ : state) {
    BlitPixels(128, 68, 64, 64, pixels, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitPixels64)->Arg(0)->Arg(1);

}  // namespace
