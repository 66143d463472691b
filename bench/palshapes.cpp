// One pass of the 256-colour shape demos at both canvas sizes: a random shape, the canvas
// through kernel 0 (palshapes1's allocating filter on 320 x 200, palshapes2's prepared one on
// 160 x 120) and the copy to the frame buffer; beside them each step alone, and the platform
// calls a pass makes (the keyboard poll, and in palshapes2 the clock and the rate text), to
// show where a pass spends its time.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "lib/filter.h"
#include "lib/filtern2.h"
#include "host/machine.h"
#include "shapes/palette/paldemo.h"

using vgakit::paldemo::DrawRandomShape;
using vgakit::paldemo::kFullScreen;
using vgakit::paldemo::kWindow;
using vgakit::paldemo::ShowPicture;

namespace {

host::MachineOptions Headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

// A machine in mode 0x13 with a demo's pictures, the canvas already holding some shapes.
template <vgakit::paldemo::Canvas C>
struct Demo {
  host::Machine machine{Headless()};
  Picture P1{}, P2{};
  Demo() {
    vgakit::paldemo::StartDemo();
    P1 = {C.W, C.H, farmalloc(C.W * C.H), nullptr};
    P2 = {C.W, C.H, farmalloc(C.W * C.H), nullptr};
    if (P1.picture == nullptr || P2.picture == nullptr) std::abort();
    vgakit::paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) DrawRandomShape<C>(P1);
  }
};
using Demo320 = Demo<kFullScreen>;
using Demo160 = Demo<kWindow>;

void BM_Pass320(benchmark::State& state) {
  Demo320 d;
  for (auto _ : state) {
    DrawRandomShape<kFullScreen>(d.P1);
    farfree(d.P2.picture);
    if (vgakit::filter::Filter(d.P1, d.P2, 0) != 0) state.SkipWithError("no memory");
    ShowPicture<kFullScreen>(d.P2);
    benchmark::DoNotOptimize(kbhit());
  }
}

void BM_Pass160(benchmark::State& state) {
  Demo160 d;
  for (auto _ : state) {
    DrawRandomShape<kWindow>(d.P1);
    cprintf("\r%d   ", int(vgakit::shapedemo::Seconds()));
    vgakit::filtern2::Filter(d.P1, d.P2, 0);
    ShowPicture<kWindow>(d.P2);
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
BENCHMARK(BM_DrawShape<Demo320, DrawRandomShape<kFullScreen>>)->Name("BM_DrawShape320");
BENCHMARK(BM_DrawShape<Demo160, DrawRandomShape<kWindow>>)->Name("BM_DrawShape160");
BENCHMARK(BM_Filter320);
BENCHMARK(BM_Filter160);
BENCHMARK(BM_Copy<Demo320, ShowPicture<kFullScreen>>)->Name("BM_Copy320");
BENCHMARK(BM_Copy<Demo160, ShowPicture<kWindow>>)->Name("BM_Copy160");
BENCHMARK(BM_Platform320);
BENCHMARK(BM_Platform160);
