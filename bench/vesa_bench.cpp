// The true-colour copy of the shape demos (160 x 120 at (80, 25), three bank moves per
// copy) next to a plain memcpy of the same 57600 bytes into the window.
#include <benchmark/benchmark.h>

#include <cstring>

#include "lib/picture2.h"
#include "host/machine.h"

namespace {

host::MachineOptions headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

struct Screen {
  host::Machine machine{headless()};
  Picture picture{160, 120, farmalloc(57600), nullptr};
  Screen() {
    VBEInfo = nullptr, ModeInfo = nullptr, CurBank = 0;
    VESASetMode(0x10F);
    for (uint16_t i = 0; i < 57600; ++i) picture.picture[i] = uint8_t(i * 7 + (i >> 8));
  }
};

void BM_DrawPictureRGB(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    vgakit::picture2::DrawPictureRGB(80, 25, s.picture);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 57600);
}
BENCHMARK(BM_DrawPictureRGB);

void BM_MemcpyIntoWindow(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    std::memcpy(VGA.host(), s.picture.picture.host(), 57600);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 57600);
}
BENCHMARK(BM_MemcpyIntoWindow);

}  // namespace
