// What a front end costs a program that draws flat out: a shape demo's pass loop (one
// filled shape into the 256-colour frame buffer, then a keyboard poll) on the real clock,
// with frames presented at 70 Hz, against the same loop with no display. And what it costs
// a program that waits for a key: the CPU a getch's wait uses with each front end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "host/machine.h"
#ifdef VGAKIT_HAVE_TERMINAL
#include "host/terminal/terminal_front_end.h"
#endif
#ifdef VGAKIT_HAVE_WINDOW
#include "host/window/window_front_end.h"
#endif

namespace {

host::MachineOptions options_for(host::DisplayKind kind) {
  host::MachineOptions o;
  o.display = kind;
  o.clock = machine::ClockKind::real;  // frames fall due by host time, as in a real run
  return o;
}

// Counts the frames the machine hands to the front end it wraps.
class CountingFrontEnd : public host::FrontEnd {
 public:
  explicit CountingFrontEnd(std::unique_ptr<host::FrontEnd> inner) : inner_(std::move(inner)) {}
  void present(const machine::Frame& frame) override {
    ++frames;
    inner_->present(frame);
  }
  void pump(machine::Keyboard& k) override { inner_->pump(k); }
  void wait(machine::Keyboard& k, double s) override { inner_->wait(k, s); }
  bool quit_requested() const override { return inner_->quit_requested(); }
  void restore() override { inner_->restore(); }
  uint64_t frames = 0;

 private:
  std::unique_ptr<host::FrontEnd> inner_;
};

double cpu_seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One pass: a random 48 x 32 box in a random colour, then kbhit, as the demos do.
void pass_loop(benchmark::State& state, std::unique_ptr<host::FrontEnd> front_end,
               host::DisplayKind kind) {
  CountingFrontEnd* counter = nullptr;
  if (front_end) {
    auto wrapped = std::make_unique<CountingFrontEnd>(std::move(front_end));
    counter = wrapped.get();
    front_end = std::move(wrapped);
  }
  host::Machine machine(options_for(kind), std::move(front_end));
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  far_ptr<uint8_t> vga(0xA000, 0);
  dos::srand(1);
  double process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
  double thread_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
  double wall = cpu_seconds(CLOCK_MONOTONIC);
  for (auto _ : state) {
    uint16_t x0 = uint16_t(dos::rand() % (320 - 48)), y0 = uint16_t(dos::rand() % (200 - 32));
    uint8_t colour = uint8_t(dos::rand());
    for (uint16_t y = y0; y < y0 + 32; ++y)
      for (uint16_t x = x0; x < x0 + 48; ++x) vga[uint16_t(y * 320 + x)] = colour;
    benchmark::DoNotOptimize(kbhit());
  }
  // CPU the process's other threads used, in cores: the front end's (on a busy host they
  // take it from the program) and, for the terminal, the benchmark's reader of its output.
  process_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu;
  thread_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_cpu;
  wall = cpu_seconds(CLOCK_MONOTONIC) - wall;
  state.counters["other_threads_cores"] = (process_cpu - thread_cpu) / wall;
  state.counters["passes/s"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  if (counter)
    state.counters["frames/s"] = benchmark::Counter(double(counter->frames),
                                                    benchmark::Counter::kIsRate);
}

// A getch that waits a second for a key that does not come, ended then as a time-out ends a
// run. cpu_per_wall is the process's CPU time (all threads) over the wait's wall time, in
// cores: a spinning thread shows ~1. The wake-ups a second of the program's thread and the
// front end's are what the front-end tests bound.
void waiting_getch(benchmark::State& state, std::unique_ptr<host::FrontEnd> front_end,
                   host::DisplayKind kind) {
  host::Machine machine(options_for(kind), std::move(front_end));
  double cpu = 0, wall = 0;
  host::Machine::WakeUps first = machine.wake_ups();
  for (auto _ : state) {
    std::thread ender([] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      host::request_exit(124);
    });
    double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = cpu_seconds(CLOCK_MONOTONIC);
    try {
      benchmark::DoNotOptimize(getch());
    } catch (const host::ProgramExit&) {
    }
    cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    wall += cpu_seconds(CLOCK_MONOTONIC) - wall0;
    ender.join();
  }
  host::Machine::WakeUps last = machine.wake_ups();
  state.counters["cpu_per_wall"] = cpu / wall;
  state.counters["program_wakeups/s"] = double(last.program_thread - first.program_thread) / wall;
  state.counters["front_end_wakeups/s"] =
      double(last.front_end_thread - first.front_end_thread) / wall;
}

using Workload = void (*)(benchmark::State&, std::unique_ptr<host::FrontEnd>, host::DisplayKind);

void BM_PassLoop_NoDisplay(benchmark::State& state) {
  pass_loop(state, nullptr, host::DisplayKind::none);
}
BENCHMARK(BM_PassLoop_NoDisplay)->MinTime(3.0)->UseRealTime();

#ifdef VGAKIT_HAVE_WINDOW
void on_window(benchmark::State& state, Workload work) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return state.SkipWithError("no X display (run under xvfb-run)");
  std::string error;
  auto fe = host::make_window_front_end(options_for(host::DisplayKind::window), &error);
  if (!fe) return state.SkipWithError(error.c_str());
  work(state, std::move(fe), host::DisplayKind::window);
}
void BM_PassLoop_Window(benchmark::State& state) { on_window(state, pass_loop); }
BENCHMARK(BM_PassLoop_Window)->MinTime(3.0)->UseRealTime();
void BM_WaitingGetch_Window(benchmark::State& state) { on_window(state, waiting_getch); }
BENCHMARK(BM_WaitingGetch_Window)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

#ifdef VGAKIT_HAVE_TERMINAL
// The terminal front end drawing into a 100 x 40 pseudo-terminal, read as fast as it comes.
void on_terminal(benchmark::State& state, Workload work) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 100, ws.ws_row = 40;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
    return state.SkipWithError("no pseudo-terminal");
  std::thread reader([master] {
    char buf[65536];
    while (read(master, buf, sizeof buf) > 0) {
    }
  });
  {
    std::string error;
    auto fe = host::make_terminal_front_end_on(slave, options_for(host::DisplayKind::terminal), &error);
    if (!fe) state.SkipWithError(error.c_str());
    else work(state, std::move(fe), host::DisplayKind::terminal);
  }
  close(slave);
  close(master);
  reader.join();
}
void BM_PassLoop_Terminal(benchmark::State& state) { on_terminal(state, pass_loop); }
BENCHMARK(BM_PassLoop_Terminal)->MinTime(3.0)->UseRealTime();
void BM_WaitingGetch_Terminal(benchmark::State& state) { on_terminal(state, waiting_getch); }
BENCHMARK(BM_WaitingGetch_Terminal)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
