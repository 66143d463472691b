#include "host/machine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/files.h"
#include "host/messages.h"
#include "machine/time_bios.h"
#include "machine/video_bios.h"
#include "util/pending_file.h"
#include "util/printable.h"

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
  keyboard_.set_pointer_sink(
      [](void* machine, const ScriptedKey& step) {
        Machine& m = *static_cast<Machine*>(machine);
        if (step.action == ScriptAction::buttons) {
          m.mouse_.set_buttons(uint8_t(step.x));
        } else {
          m.mouse_.set_mode(m.vga_.mode());
          m.mouse_.move_to(step.x, step.y);
        }
      },
      this);
  speaker_.set_keep_all(!options.sound_out_path.empty());
  vga_.set_mode(DisplayMode::text80x25);  // DOS starts in colour text mode
  g_current = this;
  previous_backend_ = set_dos_backend(this);
  timer_bytes_hook = &Machine::timer_bytes_read;
  // The front end hears the tick count at start before any key comes.
  if (front_end_) front_end_->keys_taken(keyboard_.taken(), timer_.start_ticks());
  speaker_heard_ = !options.sound_out_path.empty() ||
                   (front_end_ && options.audio && front_end_->start_audio(speaker_));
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
  raise_interrupts();
}

uint64_t Machine::clocks() { return timer_.pit_clocks(); }

Frame Machine::compose() {
  Frame frame = vga_.compose();
  mouse_.set_mode(vga_.mode());
  mouse_.draw_cursor(frame);
  return frame;
}

namespace {
constexpr int vector_slot(int number) {
  return number == 0x08 ? 0 : number == 0x09 ? 1 : number == 0x1C ? 2 : -1;
}
// While a handler runs, no other interrupt comes (as with the PC's interrupt flag clear);
// the flag is back however the handler leaves.
struct HandlerScope {
  bool& flag;
  explicit HandlerScope(bool& f) : flag(f) { flag = true; }
  ~HandlerScope() { flag = false; }
};
}  // namespace

void Machine::set_vector(int number, InterruptHandler handler) {
  const int slot = vector_slot(number);
  if (slot < 0) return;
  const bool timer_was_hooked = vectors_[0] || vectors_[2];
  vectors_[slot] = handler;
  handlers_set_ = vectors_[0] || vectors_[1] || vectors_[2];
  if (slot == 1) keyboard_.set_hooked(handler != nullptr);
  if (!timer_was_hooked && (vectors_[0] || vectors_[2])) {
    // The next interrupt comes at the end of the timer's current period.
    const uint64_t now = clocks(), since = pit_.counting_since(0), d = pit_.divisor(0);
    next_timer_interrupt_ = since + ((now - since) / d + 1) * d;
  }
}

InterruptHandler Machine::vector(int number) const {
  const int slot = vector_slot(number);
  return slot < 0 ? nullptr : vectors_[slot];
}

void Machine::bios_timer_interrupt() {
  if (vectors_[2]) vectors_[2]();
}

void Machine::bios_keyboard_interrupt() {
  keyboard_.bios_buffer(std::exchange(delivered_word_, 0));
}

void Machine::raise_due_interrupts() {
  if (in_handler_) return;
  if (vectors_[0] || vectors_[2]) {
    // The timer's interrupts due since the last sync point, each at its period; a sync point
    // long after the last (the host was busy) gives at most kCatchUp of them.
    constexpr int kCatchUp = 4096;
    const uint64_t now = clocks(), d = pit_.divisor(0);
    HandlerScope scope(in_handler_);
    for (int n = 0; next_timer_interrupt_ <= now && n < kCatchUp; ++n) {
      next_timer_interrupt_ += d;
      if (vectors_[0]) vectors_[0]();
      else bios_timer_interrupt();
    }
    if (next_timer_interrupt_ <= now) next_timer_interrupt_ = now + d - (now - next_timer_interrupt_) % d;
  }
  // Without a handler of the program's, the codes wait for reads of port 0x60.
  if (!keyboard_.has_scan_code() || !vectors_[1]) return;
  HandlerScope scope(in_handler_);
  while (keyboard_.has_scan_code() && vectors_[1]) {
    delivered_word_ = keyboard_.deliver_scan_code();
    vectors_[1]();
    delivered_word_ = 0;
  }
}

void Machine::not_emulated(int number, const REGPACK& regs, bool by_ax) {
  const uint32_t function = by_ax ? regs.r_ax : uint32_t(regs.r_ax >> 8);
  const uint32_t key = uint32_t(number) << 17 | uint32_t(by_ax) << 16 | function;
  if (std::find(said_not_emulated_.begin(), said_not_emulated_.end(), key) !=
      said_not_emulated_.end())
    return;
  said_not_emulated_.push_back(key);
  console_.flush_host();
  if (by_ax) say(stderr, "int %02Xh AX=%04Xh is not emulated", unsigned(number), unsigned(function));
  else say(stderr, "int %02Xh AH=%02Xh is not emulated", unsigned(number), unsigned(function));
}

void Machine::present_if_due() {
  // On the host's clock, the clock is read only as often as SparseClock says; in between, the
  // latest time the machine knows (a status read, a wait may have read it since) tells
  // whether a frame is due. On the virtual clock machine time may run far ahead of the
  // host's (a tick a poll): a person sees no more than the display's rate of host time, so a
  // frame also waits for that much host time to pass (the host clock read as sparsely), and
  // a replay runs at the machine's speed instead of composing a screen at every poll. A
  // capture keeps every frame of machine time.
  const bool by_host_time = timer_.kind() == ClockKind::real || !capture_;
  SparseClock::Clock::time_point host = timer_.latest_host_time();
  if (by_host_time && display_clock_.due(host)) display_clock_.read(host = timer_.read_host_clock());
  const double now = timer_.kind() == ClockKind::real ? timer_.display_seconds_at(host)
                                                      : timer_.display_seconds();
  if (now < next_frame_) return;
  if (timer_.kind() == ClockKind::virtual_clock && by_host_time) {
    if (host < next_host_frame_) return;
    next_host_frame_ = host + std::chrono::duration_cast<SparseClock::Clock::duration>(
                                      std::chrono::duration<double>(1.0 / kRefreshHz));
  }
  next_frame_ = now + 1.0 / kRefreshHz;
  // Programs write the frame buffer directly, so what changed is found by comparing the
  // composed screen with the last one shown (at most at the display's rate).
  Frame frame = compose();
  if (capture_) capture_->add(frame, timer_.host_seconds(), 0, true);
  if (!presented_ || !same_picture(frame, *presented_)) {
    front_end_->present(frame);
    presented_ = std::move(frame);
  }
  front_end_->pump(keyboard_);
  mouse_.set_mode(vga_.mode());
  front_end_->pump_mouse(mouse_);
  speaker_.reach(clocks());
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

double Machine::host_seconds_to_next_frame() const {
  if (timer_.kind() != ClockKind::virtual_clock || capture_) return 0;
  return std::chrono::duration<double>(next_host_frame_ - SparseClock::Clock::now()).count();
}

void Machine::wait_for_input(double seconds) {
  ++waits_;
  front_end_->wait(keyboard_, seconds);
  mouse_.set_mode(vga_.mode());
  front_end_->pump_mouse(mouse_);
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
    case MachineCommand::full_speed:
      speed_.reset();
      break;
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
    capture_->add(compose(), timer_.host_seconds());
  keyboard_.release_script(timer_.polls());
  raise_interrupts();  // a handler of the program's on int 09h sees the keys first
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

void Machine::wait_for_key() {
  sync();
  update_title(false);  // the screen it waits on is the next of a filter demo's
  keyboard_.release_script(timer_.polls());
  raise_interrupts();
  note_keys_seen(true);
  if (!keyboard_.has_code()) {
    timer_.on_waited_read();
    console_.flush_host();
    // The screen cannot change while the program waits here: once its frame has gone out,
    // the wait ends only for input, a quit, or (looked at ten times a second) an exit request.
    bool presented = false;
    while (!keyboard_.has_code()) {
      if (keyboard_.release_next_script_key()) {  // the script types while we wait
        raise_interrupts();  // a handler of the program's on int 09h sees the key first
        note_keys_seen(true);
        continue;
      }
      if (!front_end_) {
        say(stderr, "the program waits for a key and the key script has no more");
        end_run(125);
      }
      double until = presented ? 0.1 : std::max(next_frame_ - timer_.display_seconds(),
                                                host_seconds_to_next_frame());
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
  if (recording_.active()) recording_.shot(++screenshots_, compose(), screen_title());
  // Headless, the screen a program waits on goes by at once: the capture holds it a second.
  if (capture_ && !front_end_) capture_->add(compose(), timer_.host_seconds(), 1.0);
  ++getch_taken_;
}

int Machine::getch() {
  wait_for_key();
  const int code = keyboard_.take_code();
  last_code_ = code;
  return code;
}

void Machine::keyboard_interrupt(REGPACK& regs) {
  constexpr uint16_t kZeroFlag = 0x0040;
  const uint8_t ah = uint8_t(regs.r_ax >> 8);
  switch (ah) {
    case 0x00:
    case 0x10:  // wait for a key: AH scan code, AL character
      wait_for_key();
      regs.r_ax = keyboard_.take_word();
      break;
    case 0x01:
    case 0x11: {  // a key waiting? ZF clear and AX the key, left in the buffer
      kbhit();
      std::optional<KeyWord> word = keyboard_.peek_word();
      if (word) {
        regs.r_ax = *word;
        regs.r_flags &= uint16_t(~kZeroFlag);
      } else {
        regs.r_flags |= kZeroFlag;
      }
      break;
    }
    case 0x02:  // shift flags in AL
      memory_.write8(kBiosDataSeg, kShiftFlagsOff, keyboard_.shift_flags());
      regs.r_ax = uint16_t((regs.r_ax & 0xFF00) | keyboard_.shift_flags());
      break;
    case 0x12: {  // AL as 02h; AH the extended flags: Ctrl and Alt, taken as the left ones
      const uint8_t flags = keyboard_.shift_flags();
      const uint8_t extended = uint8_t((flags & kShiftCtrl ? 0x01 : 0) | (flags & kShiftAlt ? 0x02 : 0));
      regs.r_ax = uint16_t(extended << 8 | flags);
      break;
    }
    default:
      not_emulated(0x16, regs, false);
      break;
  }
}

void Machine::delay(unsigned ms) {
  const uint64_t target = clocks() + uint64_t(ms) * kPitHz / 1000;
  if (timer_.kind() == ClockKind::virtual_clock) {
    timer_.advance_microseconds(uint64_t(ms) * 1000);
    sync();
    return;
  }
  while (clocks() < target) {
    const double left = std::min(0.05, double(target - clocks()) / double(kPitHz));
    if (front_end_) wait_for_input(left);
    else std::this_thread::sleep_for(std::chrono::duration<double>(left));
    display_clock_.read_at_next_call();
    tick_clock_.read_at_next_call();
    sync();
  }
}

void Machine::interrupt(int number, REGPACK& regs) {
  sync();
  if (on_interrupt) on_interrupt(number, regs);
  switch (number) {
    case 0x10: {
      VbeConfig vbe{options_.vbe, options_.vbe_granularity_kb};
      const uint16_t ax = regs.r_ax;
      if (!video_bios_interrupt({memory_, vga_, console_, vbe}, regs)) {
        REGPACK asked = regs;
        asked.r_ax = ax;
        not_emulated(0x10, asked, (ax >> 8) == 0x4F);
      }
      break;
    }
    case 0x16:
      keyboard_interrupt(regs);
      break;
    case 0x1A:
      read_tick_count();
      time_bios_interrupt(timer_, regs);
      break;
    case 0x33: {
      mouse_.set_mode(vga_.mode());
      const REGPACK asked = regs;
      if (!mouse_.interrupt(regs)) not_emulated(0x33, asked, true);
      break;
    }
    case 0x08:
    case 0x09:
    case 0x1C:  // the program raises one itself: the handler in place runs
      if (InterruptHandler h = vector(number)) h();
      else if (number == 0x08) bios_timer_interrupt();
      else if (number == 0x09) bios_keyboard_interrupt();
      break;
    default:
      not_emulated(number, regs, false);
      break;
  }
}

uint8_t Machine::in(uint16_t port) {
  sync();
  blocking_point();
  switch (port) {
    case 0x20:
    case 0x21:
      return 0;  // the interrupt controller: nothing in service, nothing masked
    case 0x40:
    case 0x42:
      return pit_.read_port(port, clocks());
    case 0x60:
      // A program polling the port without a handler of its own sees each code in turn.
      if (!vectors_[1] && keyboard_.has_scan_code()) keyboard_.deliver_scan_code();
      return keyboard_.port60();
    case 0x61: {
      // Bit 4 toggles with each memory refresh (every 15 microseconds or so, 18 clocks),
      // bit 5 is channel 2's output; a read takes a moment of machine time, as the input
      // status port's does, so a loop that waits on bit 4 sees it move.
      timer_.on_status_read();
      const uint64_t now = clocks();
      const uint32_t d = pit_.divisor(2);
      const bool out2 =
          !(port61_ & 1) || (now - pit_.counting_since(2)) % d < (uint64_t(d) + 1) / 2;
      return uint8_t((port61_ & 0x0F) | ((now / 18) & 1) << 4 | uint8_t(out2) << 5);
    }
    default:
      return vga_.read_port(port);
  }
}

void Machine::update_speaker() {
  const uint64_t now = clocks();
  speaker_.set(now, pit_.divisor(2), port61_ & 1, port61_ & 2);
  // Nobody plays or writes the sound: only the state in force is kept.
  if (!speaker_heard_) speaker_.forget_before(now);
}

void Machine::out(uint16_t port, uint8_t value) {
  sync();
  if (on_port_write) on_port_write(port, value);
  switch (port) {
    case 0x20:
    case 0x21:
      break;  // the end of an interrupt, the mask: nothing to do
    case 0x40:
    case 0x42:
    case 0x43: {
      const uint64_t now = clocks();
      if (pit_.write_port(port, value, now)) {
        if (port == 0x40) next_timer_interrupt_ = now + pit_.divisor(0);
        if (port == 0x42) update_speaker();
      }
      break;
    }
    case 0x61:
      port61_ = value;
      update_speaker();
      break;
    default:
      vga_.write_port(port, value);
      break;
  }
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

std::FILE* Machine::open_file(const char* name, const char* mode) {
  sync();
  if (mode[0] == 'r') note_read(name);
  if (pictures_)
    if (std::FILE* f = pictures_->open(name, mode)) return f;
  return open_program_file(options_.program_dir, name, mode);
}

void Machine::exit(int status) { end_run(status); }

void Machine::record_exit() {
  if (recording_.active()) recording_.exit_shot(compose());
}

bool Machine::write_sound(std::string* error) {
  // 16-bit mono PCM at 44,100 Hz: every sample from the start of the run to now.
  constexpr uint32_t kRate = 44100;
  const uint64_t samples = uint64_t((unsigned __int128)clocks() * kRate / kPitHz);
  std::vector<int16_t> pcm(samples);
  speaker_.render(0, kRate, pcm.data(), pcm.size());
  const uint32_t data_bytes = uint32_t(std::min<uint64_t>(samples * 2, 0xFFFFFFF0u));
  std::vector<uint8_t> wav;
  wav.reserve(44 + data_bytes);
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { wav.push_back(uint8_t(v)), wav.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(t[i])); };
  tag("RIFF"), put32(36 + data_bytes), tag("WAVE");
  tag("fmt "), put32(16), put16(1), put16(1), put32(kRate), put32(kRate * 2), put16(2), put16(16);
  tag("data"), put32(data_bytes);
  for (size_t i = 0; i < data_bytes / 2; ++i) put16(uint16_t(pcm[i]));
  util::PendingFile file(options_.sound_out_path);
  if (file.create() >= 0 && file.write_all(wav.data(), wav.size()) && file.commit()) return true;
  *error = "--sound-out: cannot write " + util::named(options_.sound_out_path) + ": " +
           std::strerror(errno ? errno : EIO);
  return false;
}

bool Machine::finish_capture(std::string* error) {
  if (!capture_) return true;
  std::unique_ptr<Capture> capture = std::move(capture_);
  double now = timer_.host_seconds();
  capture->add(compose(), now);
  if (capture->full())
    say(stderr, "--capture stopped after %zu frames", capture->frames());
  return capture->finish(now, error);
}

}  // namespace host
