// One pass of the true-colour shape demos: a random shape into the canvas, the canvas through
// kernel 0 with each true-colour filter header, and the copy to the banked screen; beside
// them each step alone, and the platform calls a pass makes, to show where a pass spends
// its time.
#include <benchmark/benchmark.h>

#include "lib/filter2.h"
#include "lib/filter3.h"
#include "lib/picture2.h"
#include "host/machine.h"
#include "shapes/truecolour/rgbdemo.h"

namespace {

using namespace vgakit::rgbdemo;

host::MachineOptions Headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

// A machine in mode 0x10F with the demo's two pictures, as after start-up.
struct Demo {
  host::Machine machine{Headless()};
  Picture P1{}, P2{};
  Rate rate;
  Demo() {
    if (StartDemo("bench_rgbshapes", P1, P2, rate) != 0) std::abort();
    // A canvas with some shapes on it already, as after a while of running.
    for (int i = 0; i < 200; ++i) DrawRandomShape(P1);
  }
};

void BM_PassFilter2(benchmark::State& state) {
  Demo d;
  for (auto _ : state) {
    DrawRandomShape(d.P1);
    farfree(d.P2.picture);
    if (vgakit::filter2::Filter(d.P1, d.P2, 0) != 0) state.SkipWithError("no memory");
    vgakit::picture2::DrawPictureRGB(kScreenX, kScreenY, d.P2);
  }
}

void BM_PassFilter3(benchmark::State& state) {
  Demo d;
  for (auto _ : state) {
    DrawRandomShape(d.P1);
    vgakit::filter3::Filter(d.P1, d.P2, 0);
    vgakit::picture2::DrawPictureRGB(kScreenX, kScreenY, d.P2);
  }
}

void BM_PassUnfiltered(benchmark::State& state) {
  Demo d;
  for (auto _ : state) {
    DrawRandomShape(d.P1);
    vgakit::picture2::DrawPictureRGB(kScreenX, kScreenY, d.P1);
  }
}

void BM_DrawShape(benchmark::State& state) {
  Demo d;
  for (auto _ : state) DrawRandomShape(d.P1);
}

void BM_Copy(benchmark::State& state) {
  Demo d;
  for (auto _ : state) vgakit::picture2::DrawPictureRGB(kScreenX, kScreenY, d.P1);
}

// The platform's part of a pass: the three window moves of a copy and the primitives' return
// to bank 0, one clock reading for the rate, and the keyboard poll.
void BM_Platform(benchmark::State& state) {
  Demo d;
  for (auto _ : state) {
    VESASwitchBank(1);
    VESASwitchBank(2);
    VESASwitchBank(0);
    benchmark::DoNotOptimize(vgakit::shapedemo::Seconds());
    benchmark::DoNotOptimize(kbhit());
  }
}

}  // namespace

BENCHMARK(BM_PassFilter2);
BENCHMARK(BM_PassFilter3);
BENCHMARK(BM_PassUnfiltered);
BENCHMARK(BM_DrawShape);
BENCHMARK(BM_Copy);
BENCHMARK(BM_Platform);
