#include "host/machine.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/files.h"
#include "host/messages.h"
#include "machine/time_bios.h"
#include "machine/video_bios.h"

namespace host {

using namespace ::machine;

namespace {
Machine* g_current = nullptr;
std::atomic<int> g_exit_request{-1};
std::function<int(int)> g_run_finisher;
}  // namespace

void set_run_finisher(std::function<int(int)> finish) { g_run_finisher = std::move(finish); }

void end_run(int status) {
#ifdef VGAKIT_END_RUN_IN_PLACE
  if (g_run_finisher) status = std::exchange(g_run_finisher, nullptr)(status);
  std::exit(status);
#else
  throw ProgramExit{status};
#endif
}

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
  if (o.script_ticks) return *o.script_ticks;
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
  speed_ = options.speed;
  std::string error;
  if (!options.record_dir.empty() && !recording_.active() &&
      !recording_.claim(options.record_dir, options.record_limit, &error))
    throw std::runtime_error(error);
  if (!recording_.begin(&error)) throw std::runtime_error(error);
  g_exit_request = -1;
  keyboard_.set_script(options.keys);
  vga_.set_mode(DisplayMode::text80x25);  // DOS starts in colour text mode
  g_current = this;
  previous_backend_ = set_dos_backend(this);
  timer_bytes_hook = &Machine::timer_bytes_read;
  // The front end hears the tick count at start before any key comes.
  if (front_end_) front_end_->keys_taken(keyboard_.taken(), timer_.start_ticks());
}

Machine::~Machine() {
  restore_host();
  set_dos_backend(previous_backend_);
  g_current = previous_;
  if (!g_current) timer_bytes_hook = nullptr;
}

void Machine::restore_host() {
  console_.flush_host();
  if (restored_) return;
  restored_ = true;
  if (front_end_) {
    update_title(false);  // the program has ended: the line names the mode the screen shows
    front_end_->restore();
  }
}

namespace {
void end_if_asked() {
  int exit_status = g_exit_request.load(std::memory_order_relaxed);
  if (exit_status >= 0) {
    g_exit_request = -1;
    end_run(exit_status);
  }
}
}  // namespace

void Machine::sync() {
  end_if_asked();
  if (front_end_) present_if_due();
}

void Machine::present_if_due() {
  // On the host's clock, the clock is read only as often as SparseClock says; in between, the
  // latest time the machine knows (a status read, a wait may have read it since) tells
  // whether a frame is due.
  double now;
  if (timer_.kind() == ClockKind::real) {
    SparseClock::Clock::time_point host = timer_.latest_host_time();
    if (display_clock_.due(host)) display_clock_.read(host = timer_.read_host_clock());
    now = timer_.display_seconds_at(host);
  } else {
    now = timer_.display_seconds();
  }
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
  end_if_front_end_ended();
  take_commands();
  update_title();
  if (paused_ && front_end_->waits_at_any_call()) wait_while_paused();
}

// The person asked to end the run, or the display went away: the run ends.
void Machine::end_if_front_end_ended() {
  if (front_end_->quit_requested()) end_run(130);
  if (front_end_->display_lost()) end_run(kDisplayLostStatus);
}

void Machine::wait_for_input(double seconds) {
  ++waits_;
  front_end_->wait(keyboard_, seconds);
}

Machine::WakeUps Machine::wake_ups() const {
  return {waits_, front_end_ ? front_end_->thread_wake_ups() : 0};
}

void Machine::take_commands() {
  for (MachineCommand c : front_end_->take_commands()) apply(c);
}

void Machine::apply(MachineCommand command) {
  switch (command) {
    case MachineCommand::pause:
      paused_ = !paused_;
      break;
    case MachineCommand::slower: {
      // From max, half of what the program reaches now (before that is known: half of 2,000).
      uint64_t from = speed_ ? *speed_ : polls_per_second_.value_or(2000);
      speed_ = uint32_t(std::max<uint64_t>(1, from / 2));
      break;
    }
    case MachineCommand::faster:
      if (speed_) {
        if (uint64_t(*speed_) * 2 > kMaxSpeed) speed_.reset();
        else speed_ = *speed_ * 2;
      }
      break;
  }
  update_title(false);
}

// Paused: the program and its clock stand still; the front end is looked at ten times a
// second for the key that goes on, a quit, or an exit request.
void Machine::wait_while_paused() {
  auto start = std::chrono::steady_clock::now();
  while (paused_) {
    wait_for_input(0.1);
    end_if_front_end_ended();
    end_if_asked();
    take_commands();
  }
  auto now = timer_.read_host_clock();
  timer_.hold(std::chrono::duration<double>(now - start).count());
  tick_clock_.read_at_next_call();
  next_poll_ += now - start;
  rate_since_ = now;  // the rate is measured afresh
  rate_polls_ = timer_.polls();
}

// --speed: the poll waits for its turn, asleep (in the front end's wait, which takes keys
// meanwhile, or the host's sleep), at most 50 ms at a time so that exit requests and frames
// are not held up. A run that fell behind (a getch wait, a slow pass) does not catch up in a
// burst: it is at most a tenth of a second behind.
void Machine::pace_poll() {
  if (!speed_) return;
  using Clock = std::chrono::steady_clock;
  auto now = timer_.read_host_clock();
  if (next_poll_ + std::chrono::milliseconds(100) < now) next_poll_ = now;
  while (now < next_poll_) {
    double left = std::min(0.05, std::chrono::duration<double>(next_poll_ - now).count());
    if (front_end_)
      wait_for_input(left);
    else
      std::this_thread::sleep_for(std::chrono::duration<double>(left));
    tick_clock_.read_at_next_call();
    sync();
    if (!speed_) return;  // raised to max meanwhile
    now = timer_.read_host_clock();
  }
  next_poll_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / *speed_));
}

namespace {

std::string with_commas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// "palshapes1 — 320×200 256 colours — 1,000 passes a second (limit 1,000) — paused": the
// program, the screen mode, the polls a second it makes (when it polls: a pass of its loop
// each) and the limit, and a pause; on a filter demo's screen, what a key does there.
void Machine::update_title(bool measure) {
  if (!front_end_) return;
  auto now = std::chrono::steady_clock::now();
  if (rate_since_ == std::chrono::steady_clock::time_point{}) rate_since_ = now;
  double span = std::chrono::duration<double>(now - rate_since_).count();
  if (measure && span >= 1.0 && !paused_) {
    uint64_t polls = timer_.polls() - rate_polls_;
    polls_per_second_ = polls ? std::optional<uint64_t>(uint64_t(double(polls) / span + 0.5))
                              : std::nullopt;
    rate_since_ = now;
    rate_polls_ = timer_.polls();
  }
  std::string title = screen_title() + " \u2014 ";
  const std::string mode = mode_title();
  if (!mode.empty()) title += mode + " \u2014 ";
  switch (vga_.mode()) {
    case DisplayMode::text80x25: title += "80\u00D725 text"; break;
    case DisplayMode::indexed320x200: title += "320\u00D7200 256 colours"; break;
    case DisplayMode::rgb320x200: title += "320\u00D7200 true colour"; break;
  }
  if (restored_) {
    // After the run, the rate and the limit were the program's, not the screen's.
    if (title != title_) front_end_->set_title(title_ = title);
    return;
  }
  std::string limit = speed_ ? "limit " + with_commas(*speed_) : "";
  if (polls_per_second_)
    title += " \u2014 " + with_commas(*polls_per_second_) + " passes a second" +
             (limit.empty() ? "" : " (" + limit + ")");
  else if (!limit.empty())
    title += " \u2014 " + limit;
  if (paused_) title += " \u2014 paused";
  const int screen = getch_taken_ + 1;
  if (screen <= int(screens_.size()) && vga_.mode() != DisplayMode::text80x25)
    title += screen < int(screens_.size()) ? " \u2014 any key: next" : " \u2014 any key: end";
  if (title != title_) {
    title_ = title;
    front_end_->set_title(title_);
  }
}

std::string Machine::mode_title() const {
  if (modes_.empty() || vga_.mode() == DisplayMode::text80x25) return "";
  if (!last_code_) return modes_.front().second;
  const char c = char(*last_code_ & 0xFF);
  for (const auto& [key, mode] : modes_)
    if (key.size() == 1 && key[0] == c) return mode;
  return other_mode_;
}

void Machine::set_legend(const std::vector<std::pair<std::string, std::string>>& legend) {
  if (front_end_) front_end_->set_legend(legend);
}

std::string Machine::screen_title() const {
  int n = getch_taken_ + 1, count = int(screens_.size());
  if (n > count || vga_.mode() == DisplayMode::text80x25) return message_prefix();
  return message_prefix() + " \u2014 screen " + std::to_string(n) + " of " +
         std::to_string(count) + ": " + screens_[size_t(n - 1)];
}

// A blocking point of the program: the front end's turn, and a pause that could not be kept
// where it was asked for.
void Machine::blocking_point() {
  if (!front_end_) return;
  front_end_->blocking_point();
  if (paused_) wait_while_paused();
}

bool Machine::kbhit() {
  sync();
  blocking_point();
  pace_poll();
  timer_.on_poll();
  if (capture_ && !front_end_ && timer_.polls() % options_.capture_every == 0)
    capture_->add(vga_.compose(), timer_.host_seconds());
  keyboard_.release_script(timer_.polls());
  note_keys_seen(false);
  return keyboard_.has_code();
}

void Machine::note_keys_seen(bool in_getch) {
  const uint64_t polls = timer_.polls();
  const size_t before = keyboard_.taken().size();
  keyboard_.note_seen(in_getch && polls > 0 ? polls + 1 : polls);
  if (front_end_ && keyboard_.taken().size() != before)
    front_end_->keys_taken(keyboard_.taken(), replay_start_ticks());
}

int Machine::getch() {
  sync();
  update_title(false);  // the screen it waits on is the next of a filter demo's
  keyboard_.release_script(timer_.polls());
  note_keys_seen(true);
  if (!keyboard_.has_code()) {
    timer_.on_waited_read();
    console_.flush_host();
    // The screen cannot change while the program waits here: once its frame has gone out,
    // the wait ends only for input, a quit, or (looked at ten times a second) an exit request.
    bool presented = false;
    while (!keyboard_.has_code()) {
      if (keyboard_.release_next_script_key()) {  // the script types while we wait
        note_keys_seen(true);
        break;
      }
      if (!front_end_) {
        say(stderr, "the program waits for a key and the key script has no more");
        end_run(125);
      }
      double until = presented ? 0.1 : next_frame_ - timer_.display_seconds();
      wait_for_input(until > 0 ? until : 0);
      // Machine time may stand still here (virtual clock): a quit does not wait for a frame.
      end_if_front_end_ended();
      double due = next_frame_;
      display_clock_.read_at_next_call();  // a wait ended: a frame may be due
      tick_clock_.read_at_next_call();     // and the tick word may have moved on
      sync();
      if (paused_) wait_while_paused();
      presented = presented || next_frame_ != due;
      note_keys_seen(true);
    }
  }
  // The screen as the program left it (a wait does not change it), before the code is taken;
  // a run that ends while waiting took no code and gets no shot.
  if (recording_.active()) recording_.shot(++screenshots_, vga_.compose(), screen_title());
  // Headless, the screen a program waits on goes by at once: the capture holds it a second.
  if (capture_ && !front_end_) capture_->add(vga_.compose(), timer_.host_seconds(), 1.0);
  ++getch_taken_;
  const int code = keyboard_.take_code();
  last_code_ = code;
  return code;
}

void Machine::interrupt(int number, REGPACK& regs) {
  sync();
  if (on_interrupt) on_interrupt(number, regs);
  if (number == 0x1A) {
    read_tick_count();
    time_bios_interrupt(timer_, regs);
    return;
  }
  if (number != 0x10) return;
  VbeConfig vbe{options_.vbe, options_.vbe_granularity_kb};
  video_bios_interrupt({memory_, vga_, console_, vbe}, regs);
}

uint8_t Machine::in(uint16_t port) {
  sync();
  blocking_point();
  return vga_.read_port(port);
}

void Machine::out(uint16_t port, uint8_t value) {
  sync();
  if (on_port_write) on_port_write(port, value);
  vga_.write_port(port, value);
}

uint16_t Machine::tick_word() {
  sync();
  blocking_point();
  read_tick_count();
  return timer_.stored_tick_word();
}

// A far pointer reached the timer's bytes: a read of the tick count like my_clock's, except
// that it gives the front end no turn (in the browser a turn suspends the program, and the
// code that dereferences far pointers is not made to be suspended).
void Machine::timer_bytes_read() {
  if (!has_current()) return;
  Machine& m = current();
  m.sync();
  m.read_tick_count();
}

void Machine::read_tick_count() {
  if (on_tick_read) on_tick_read();
  timer_.on_tick_read();
  // On the host's clock the host clock is read only as often as SparseClock says: a program
  // may read the word on every pass, and in the browser each read of the host clock costs
  // more than the rest of the pass's tick read. In between, the count follows the latest
  // host time the machine knows, which status reads and waits keep fresh, so the word is at
  // most about a millisecond behind however the reads mix with other calls.
  if (timer_.kind() != ClockKind::real) {
    timer_.update();
  } else {
    SparseClock::Clock::time_point now = timer_.latest_host_time();
    if (tick_clock_.due(now)) tick_clock_.read(now = timer_.read_host_clock());
    timer_.update(now);
  }
  if (!replay_ticks_) {
    const uint64_t now = timer_.start_ticks() + timer_.elapsed_ticks();
    const uint64_t virtual_ticks = timer_.virtual_elapsed_ticks() % kTicksPerDay;
    replay_ticks_ = uint32_t((now % kTicksPerDay + kTicksPerDay - virtual_ticks) % kTicksPerDay);
    if (front_end_ && *replay_ticks_ != timer_.start_ticks())
      front_end_->keys_taken(keyboard_.taken(), *replay_ticks_);
  }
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

void Machine::write_console(std::string_view text) {
  sync();
  console_.write(text);
}

std::FILE* Machine::open_file(const char* name, const char* mode) {
  sync();
  if (mode[0] == 'r') note_read(name);
  if (pictures_)
    if (std::FILE* f = pictures_->open(name, mode)) return f;
  return open_program_file(options_.program_dir, name, mode);
}

void Machine::exit(int status) { end_run(status); }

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

}  // namespace host
