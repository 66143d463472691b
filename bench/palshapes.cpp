// One pass of the 256-colour shape demos at both canvas sizes: a random shape, the canvas
// through kernel 0 (palshapes1's allocating filter on 320 x 200, palshapes2's prepared one on
// 160 x 120) and the copy to the frame buffer; beside them each step alone, and the platform
// calls a pass makes (the keyboard poll, and in palshapes2 the clock and the rate text), to
// show where a pass spends its time.
#define VGAKIT_ALL_VARIANTS
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "lib/filter.h"
#include "lib/filtern2.h"
#include "pc/machine.h"
#include "bench/palette_passes.h"


namespace {

pc::MachineOptions Headless() {
  pc::MachineOptions o;
  o.display = pc::DisplayKind::none;
  return o;
}

// A machine in mode 0x13 with a demo's pictures, the canvas already holding some shapes.
template <uint16_t W, uint16_t H, void (*Draw)(Picture&)>
struct Demo {
  pc::Machine machine{Headless()};
  Picture P1{}, P2{};
  Demo() {
    vgakit::paldemo::StartDemo();
    P1 = {W, H, farmalloc(W * H), nullptr};
    P2 = {W, H, farmalloc(W * H), nullptr};
    if (P1.picture == nullptr || P2.picture == nullptr) std::abort();
    vgakit::paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) Draw(P1);
  }
};
using Demo320 = Demo<320, 200, pass320::DrawRandomShape>;
using Demo160 = Demo<160, 120, pass160::DrawRandomShape>;

void BM_Pass320(benchmark::State& state) {
  Demo320 d;
  for (auto _ : state) {
    pass320::DrawRandomShape(d.P1);
    farfree(d.P2.picture);
    if (vgakit::filter::Filter(d.P1, d.P2, 0) != 0) state.SkipWithError("no memory");
    pass320::ShowPicture(d.P2);
    benchmark::DoNotOptimize(kbhit());
  }
}

void BM_Pass160(benchmark::State& state) {
  Demo160 d;
  for (auto _ : state) {
    pass160::DrawRandomShape(d.P1);
    cprintf("\r%d   ", int(vgakit::shapedemo::Seconds()));
    vgakit::filtern2::Filter(d.P1, d.P2, 0);
    pass160::ShowPicture(d.P2);
    benchmark::DoNotOptimize(kbhit());
  }
}

template <class D, void (*Draw)(Picture&)>
void BM_DrawShape(benchmark::State& state) {
  D d;
  for (auto _ : state) Draw(d.P1);
}

void BM_Filter320(benchmark::State& state) {
  Demo320 d;
  for (auto _ : state) {
    farfree(d.P2.picture);
    if (vgakit::filter::Filter(d.P1, d.P2, 0) != 0) state.SkipWithError("no memory");
  }
}

void BM_Filter160(benchmark::State& state) {
  Demo160 d;
  for (auto _ : state) vgakit::filtern2::Filter(d.P1, d.P2, 0);
}

template <class D, void (*Show)(const Picture&)>
void BM_Copy(benchmark::State& state) {
  D d;
  for (auto _ : state) Show(d.P1);
}

// The platform's part of a pass: one keyboard poll (palshapes1), plus a clock reading and
// the rate text at the cursor of the graphics screen (palshapes2).
void BM_Platform320(benchmark::State& state) {
  Demo320 d;
  for (auto _ : state) benchmark::DoNotOptimize(kbhit());
}

void BM_Platform160(benchmark::State& state) {
  Demo160 d;
  for (auto _ : state) {
    cprintf("\r%d   ", int(vgakit::shapedemo::Seconds()));
    benchmark::DoNotOptimize(kbhit());
  }
}

}  // namespace

BENCHMARK(BM_Pass320);
BENCHMARK(BM_Pass160);
BENCHMARK(BM_DrawShape<Demo320, pass320::DrawRandomShape>)->Name("BM_DrawShape320");
BENCHMARK(BM_DrawShape<Demo160, pass160::DrawRandomShape>)->Name("BM_DrawShape160");
BENCHMARK(BM_Filter320);
BENCHMARK(BM_Filter160);
BENCHMARK(BM_Copy<Demo320, pass320::ShowPicture>)->Name("BM_Copy320");
BENCHMARK(BM_Copy<Demo160, pass160::ShowPicture>)->Name("BM_Copy160");
BENCHMARK(BM_Platform320);
BENCHMARK(BM_Platform160);
