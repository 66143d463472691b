#include "pc/machine.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "pc/messages.h"
#include "pc/video_bios.h"

namespace pc {

namespace {
Machine* g_current = nullptr;
std::atomic<int> g_exit_request{-1};
}  // namespace

void request_exit(int status) {
  int expected = -1;
  g_exit_request.compare_exchange_strong(expected, status);
}

Machine& Machine::current() {
  if (!g_current) {
    say(stderr, "a platform call was made with no machine running");
    std::abort();
  }
  return *g_current;
}

bool Machine::has_current() { return g_current != nullptr; }

static uint32_t start_ticks(const MachineOptions& o) {
  if (o.ticks) return *o.ticks;
  return o.clock_kind() == ClockKind::virtual_clock ? 0 : Timer::ticks_since_host_midnight();
}

Machine::Machine(const MachineOptions& options, std::unique_ptr<FrontEnd> front_end,
                 std::FILE* host_out, Recording recording)
    : options_(options),
      timer_(memory_, options.clock_kind(), start_ticks(options), options.polls_per_tick),
      vga_(memory_, timer_),
      console_(memory_, vga_, host_out),
      heap_(kHeapSeg, kHeapEndSeg, options.heap_bytes),
      front_end_(std::move(front_end)),
      recording_(std::move(recording)),
      previous_(g_current) {
  std::string error;
  if (!options.record_dir.empty() && !recording_.active() &&
      !recording_.claim(options.record_dir, options.record_limit, &error))
    throw std::runtime_error(error);
  g_exit_request = -1;
  keyboard_.set_script(options.keys);
  vga_.set_mode(DisplayMode::text80x25);  // DOS starts in colour text mode
  g_current = this;
}

Machine::~Machine() {
  restore_host();
  g_current = previous_;
}

void Machine::restore_host() {
  console_.flush_host();
  if (restored_) return;
  restored_ = true;
  if (front_end_) front_end_->restore();
}

void Machine::sync() {
  int exit_status = g_exit_request.load(std::memory_order_relaxed);
  if (exit_status >= 0) {
    g_exit_request = -1;
    throw ProgramExit{exit_status};
  }
  if (front_end_) present_if_due();
}

void Machine::present_if_due() {
  double now = timer_.display_seconds();
  if (now < next_frame_) return;
  next_frame_ = now + 1.0 / kRefreshHz;
  // Programs write the frame buffer directly, so what changed is found by comparing the
  // composed screen with the last one shown (at most at the display's rate).
  Frame frame = vga_.compose();
  if (capture_) capture_->add(frame, timer_.host_seconds(), 0, true);
  if (!presented_ || !same_picture(frame, *presented_)) {
    front_end_->present(frame);
    presented_ = std::move(frame);
  }
  front_end_->pump(keyboard_);
  if (front_end_->quit_requested()) throw ProgramExit{130};
}

bool Machine::kbhit() {
  sync();
  if (front_end_) front_end_->blocking_point();
  timer_.on_poll();
  if (capture_ && !front_end_ && timer_.polls() % options_.capture_every == 0)
    capture_->add(vga_.compose(), timer_.host_seconds());
  keyboard_.release_script(timer_.polls());
  return keyboard_.has_code();
}

int Machine::getch() {
  sync();
  keyboard_.release_script(timer_.polls());
  if (!keyboard_.has_code()) {
    timer_.on_waited_read();
    console_.flush_host();
    // The screen cannot change while the program waits here: once its frame has gone out,
    // the wait ends only for input, a quit, or (looked at ten times a second) an exit request.
    bool presented = false;
    while (!keyboard_.has_code()) {
      if (keyboard_.release_next_script_key()) break;  // the script types while we wait
      if (!front_end_) {
        say(stderr, "the program waits for a key and the key script has no more");
        throw ProgramExit{125};
      }
      double until = presented ? 0.1 : next_frame_ - timer_.display_seconds();
      front_end_->wait(keyboard_, until > 0 ? until : 0);
      // Machine time may stand still here (virtual clock): a quit does not wait for a frame.
      if (front_end_->quit_requested()) throw ProgramExit{130};
      double due = next_frame_;
      sync();
      presented = presented || next_frame_ != due;
    }
  }
  // The screen as the program left it (a wait does not change it), before the code is taken;
  // a run that ends while waiting took no code and gets no shot.
  if (recording_.active()) recording_.shot(++screenshots_, vga_.compose());
  // Headless, the screen a program waits on goes by at once: the capture holds it a second.
  if (capture_ && !front_end_) capture_->add(vga_.compose(), timer_.host_seconds(), 1.0);
  return keyboard_.take_code();
}

void Machine::interrupt(int number, REGPACK& regs) {
  sync();
  if (on_interrupt) on_interrupt(number, regs);
  if (number != 0x10) return;
  VbeConfig vbe{options_.vbe, options_.vbe_granularity_kb};
  video_bios_interrupt({memory_, vga_, console_, vbe}, regs);
}

uint8_t Machine::in(uint16_t port) {
  sync();
  if (front_end_) front_end_->blocking_point();
  return vga_.read_port(port);
}

void Machine::out(uint16_t port, uint8_t value) {
  sync();
  if (on_port_write) on_port_write(port, value);
  vga_.write_port(port, value);
}

uint16_t Machine::tick_word() {
  sync();
  if (front_end_) front_end_->blocking_point();
  if (on_tick_read) on_tick_read();
  return timer_.tick_word();
}

far_ptr<void> Machine::data_block(uint16_t bytes) {
  uint32_t start = (data_next_off_ + 15) & ~15u;
  // Offsets end at 0xFFFF: a segment used up to its last byte has no room left, not even
  // for an empty block.
  if (start >= 0x10000 || start + bytes > 0x10000) return nullptr;
  data_next_off_ = start + bytes;
  std::memset(memory_.at(kDataSeg, uint16_t(start)), 0, bytes);
  return {kDataSeg, uint16_t(start)};
}

void Machine::record_exit() {
  if (recording_.active()) recording_.exit_shot(vga_.compose());
}

bool Machine::finish_capture(std::string* error) {
  if (!capture_) return true;
  std::unique_ptr<Capture> capture = std::move(capture_);
  double now = timer_.host_seconds();
  capture->add(vga_.compose(), now);
  if (capture->full())
    say(stderr, "--capture stopped after %zu frames", capture->frames());
  return capture->finish(now, error);
}

}  // namespace pc
