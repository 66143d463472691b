// What the platform costs a program: a keyboard poll and a tick read when nothing is due
// (the shape demos poll once per pass), a status-port read, far-pointer accesses, and the
// host CPU time a getch uses while it waits for a key.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "host/machine.h"

namespace {

host::MachineOptions options(machine::ClockKind clock) {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  o.clock = clock;
  return o;
}

// A front end that shows nothing and waits the way a real one does: blocked in poll(2) on
// its input until input arrives or the time is up.
class PollingFrontEnd : public host::FrontEnd {
 public:
  explicit PollingFrontEnd(int input_fd) : fd_(input_fd) {}
  void present(const machine::Frame&) override {}
  void pump(machine::Keyboard&) override {}
  void wait(machine::Keyboard& keyboard, double seconds) override {
    ++waits;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(seconds * 1000) + 1) > 0) {
      char c;
      if (read(fd_, &c, 1) == 1) keyboard.type(machine::key_word_for_char(c));
    }
  }
  bool quit_requested() const override { return false; }
  void restore() override {}
  int waits = 0;

 private:
  int fd_;
};

class NullFrontEnd : public PollingFrontEnd {
 public:
  NullFrontEnd() : PollingFrontEnd(-1) {}
};

void BM_KbhitNothingDue(benchmark::State& state) {
  host::Machine m(options(machine::ClockKind::virtual_clock));
  for (auto _ : state) benchmark::DoNotOptimize(kbhit());
}
BENCHMARK(BM_KbhitNothingDue);

// Real clock with a front end: every poll also asks whether a frame is due.
void BM_KbhitRealClockWithFrontEnd(benchmark::State& state) {
  auto o = options(machine::ClockKind::real);
  o.display = host::DisplayKind::window;
  host::Machine m(o, std::make_unique<NullFrontEnd>());
  for (auto _ : state) benchmark::DoNotOptimize(kbhit());
}
BENCHMARK(BM_KbhitRealClockWithFrontEnd);

void BM_TickRead(benchmark::State& state) {
  host::Machine m(options(machine::ClockKind(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(*my_clock);
}
BENCHMARK(BM_TickRead)->Arg(int(machine::ClockKind::virtual_clock))->Arg(int(machine::ClockKind::real));

void BM_StatusPortRead(benchmark::State& state) {
  host::Machine m(options(machine::ClockKind::virtual_clock));
  for (auto _ : state) benchmark::DoNotOptimize(inp(0x3DA));
}
BENCHMARK(BM_StatusPortRead);

// A pass of byte-wise read-modify-write through far pointers over 64,000 bytes, on the heap
// (plain memory: the path that asks whether an access reaches the tick count) and in window
// A; and a spin on the tick count through a far pointer.
void BM_FarPointerBytes(benchmark::State& state) {
  host::Machine m(options(machine::ClockKind::virtual_clock));
  const far_ptr<uint8_t> p = state.range(0) ? far_ptr<void>(0xA000, 0) : farmalloc(64000);
  uint8_t c = 0;
  for (auto _ : state) {
    for (uint16_t i = 0; i < 64000; ++i) p[i] = uint8_t(p[i] + c);
    benchmark::ClobberMemory();
    ++c;
  }
}
BENCHMARK(BM_FarPointerBytes)->ArgName("window")->Arg(0)->Arg(1);

void BM_FarPointerTickRead(benchmark::State& state) {
  host::Machine m(options(machine::ClockKind(state.range(0))));
  const far_ptr<volatile uint16_t> count(0x40, 0x6C);
  for (auto _ : state) benchmark::DoNotOptimize(*count);
}
BENCHMARK(BM_FarPointerTickRead)->Arg(int(machine::ClockKind::virtual_clock))->Arg(int(machine::ClockKind::real));

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A getch that waits 200 ms for a key typed by another thread. The counter cpu_per_wall is the
// process CPU time (both threads) over the wall time of the wait: a spinning wait shows ~1.
// wakeups counts the front end's waits per getch: one until the next frame is out, then one
// every 100 ms, so about 3. BM_BarePollReference sleeps the same way without a machine: what
// the host itself charges.
void BM_GetchWait(benchmark::State& state) {
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  auto o = options(machine::ClockKind::real);
  o.display = host::DisplayKind::window;
  auto front_end = std::make_unique<PollingFrontEnd>(fds[0]);
  PollingFrontEnd* fe = front_end.get();
  host::Machine m(o, std::move(front_end));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      (void)!write(fds[1], "k", 1);
    });
    double cpu0 = process_cpu_seconds();
    auto wall0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(getch());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu += process_cpu_seconds() - cpu0;
    typist.join();
  }
  state.counters["cpu_per_wall"] = cpu / wall;
  state.counters["wakeups"] = double(fe->waits) / double(state.iterations());
  close(fds[0]);
  close(fds[1]);
}
BENCHMARK(BM_GetchWait)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BarePollReference(benchmark::State& state) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double cpu0 = process_cpu_seconds();
    auto wall0 = std::chrono::steady_clock::now();
    poll(nullptr, 0, 1000 / 70 + 1);
    for (int i = 0; i < 2; ++i) poll(nullptr, 0, 100);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu += process_cpu_seconds() - cpu0;
  }
  state.counters["cpu_per_wall"] = cpu / wall;
}
BENCHMARK(BM_BarePollReference)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The speaker's rendering, what an audio thread pays: a tenth of a second of a 440 Hz tone
// at 44,100 Hz, with the changes of a program that turns it on and off every 10 ms
// (state.range(0) 1) or once (0).
void BM_SpeakerRender(benchmark::State& state) {
  machine::Speaker speaker;
  const uint64_t step = machine::kPitHz / 100;
  for (int i = 0; i < 10; ++i) {
    const bool on = state.range(0) ? i % 2 == 0 : true;
    speaker.set(uint64_t(i) * step, 2711, true, on);
  }
  std::vector<int16_t> out(4410);
  for (auto _ : state) {
    speaker.render(0, 44100, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_SpeakerRender)->Arg(0)->Arg(1);

}  // namespace
