// Both 256-colour filters on a 320 x 200 picture, next to a copy of its 64000 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "lib/filter.h"
#include "lib/filter_core.h"
#include "lib/filtern2.h"
#include "host/machine.h"

namespace {

// 320 * 200 is 64000, the byte count written out below; it still fits a uint16_t, which the fill
// loop's counter relies on.
constexpr uint16_t kW = 320, kH = 200;

struct Bench {
  Bench() {
    host::MachineOptions o;
    o.display = host::DisplayKind::none;
    // The machine is set up before the farmalloc calls that follow it.
    machine = std::make_unique<host::Machine>(o);
    source = {kW, kH, far_ptr<uint8_t>(farmalloc(64000)), nullptr};
    dest = {kW, kH, far_ptr<uint8_t>(farmalloc(64000)), nullptr};
    // The fixed seed gives every run the same picture.
    uint32_t state = 1;
    for (uint16_t i = 0; i < 64000; ++i) {
      state = state * 22695477u + 1;
      // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly: the first
      // state, 22695478, gives 346, stored as 90.
      source.picture[i] = uint8_t(state >> 16);
    }
  }
  std::unique_ptr<host::Machine> machine;
  Picture source{}, dest{};
};

// Built on the first call and then shared, so dest keeps what the previous benchmark left in it.
Bench& Shared() {
  static Bench b;
  return b;
}

void BM_Memcpy64000(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    std::memcpy(b.dest.picture.host(), b.source.picture.host(), 64000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Memcpy64000);

// The allocating filter, releasing its block every time as palshapes1 does.
void BM_Filter(benchmark::State& state) {
  Bench& b = Shared();
  const uint16_t filt = uint16_t(state.range(0));
  for (auto _ : state) {
    // An empty picture each time round keeps the shared dest out of it; the allocation and the
    // farfree are both timed.
    Picture d{};
    benchmark::DoNotOptimize(vgakit::filter::Filter(b.source, d, filt));
    farfree(d.picture);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Filter)->Arg(0)->Arg(20)->Arg(50)->Arg(80)->Arg(340);

void BM_Filtern2(benchmark::State& state) {
  Bench& b = Shared();
  const uint16_t filt = uint16_t(state.range(0));
  for (auto _ : state) {
    // Writes into the block allocated once in Bench, so no allocation is timed here.
    benchmark::DoNotOptimize(vgakit::filtern2::Filter(b.source, b.dest, filt));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Filtern2)->Arg(0)->Arg(20)->Arg(50)->Arg(80)->Arg(340);

// The plain path (kernels read from the table as it runs), which custom kernels and the
// lab's explanations take.
void BM_Filtern2Plain(benchmark::State& state) {
  Bench& b = Shared();
  const uint16_t filt = uint16_t(state.range(0));
  // The path outlives this call, so the previous one is kept and put back after the loop;
  // otherwise later benchmarks would run on the plain path too.
  const auto before = vgakit::filter_core::set_path(vgakit::filter_core::Path::plain);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vgakit::filtern2::Filter(b.source, b.dest, filt));
    benchmark::ClobberMemory();
  }
  vgakit::filter_core::set_path(before);
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_Filtern2Plain)->Arg(0)->Arg(20)->Arg(50)->Arg(80)->Arg(340);

}  // namespace
