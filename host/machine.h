// The emulated PC: its units, built from the machine options, and the sync point that
// every call from the program into the platform passes.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/capture.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/dos_backend.h"
#include "host/front_end.h"
#include "machine/heap.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/mouse.h"
#include "machine/pit.h"
#include "machine/speaker.h"
#include "host/options.h"
#include "host/picture_files.h"
#include "host/recording.h"
#include "host/sparse_clock.h"
#include "machine/timer.h"
#include "machine/vga.h"

namespace host {

using namespace ::machine;

// Thrown through the program to end the run with `status` (dos_exit, time-out, interrupt).
struct ProgramExit {
  int status;
};

// Ends the run with `status` from anywhere in the program. Thrown as ProgramExit to
// platform_main; in a build made without unwinding (VGAKIT_END_RUN_IN_PLACE: the browser's,
// where every call that might unwind goes through a trampoline), the run is finished where
// it stands by the finisher platform_main set, and the process exits with what it returns.
[[noreturn]] void end_run(int status);
void set_run_finisher(std::function<int(int)> finish);

class Machine final : public DosBackend {
 public:
  // `options.display` must be resolved (not automatic). The machine becomes the current one
  // for its lifetime; `host_out` receives console text (null: none). With `options.record_dir`
  // the screenshots go to `recording`, or, when that is not claimed, to the directory claimed
  // here (a directory that cannot be claimed throws std::runtime_error).
  // It answers the calls of dos.h while it lives.
  explicit Machine(const MachineOptions& options, std::unique_ptr<FrontEnd> front_end = nullptr,
                   std::FILE* host_out = nullptr, Recording recording = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static Machine& current();
  static bool has_current();

  const MachineOptions& options() const { return options_; }
  Memory& memory() override { return memory_; }
  Timer& timer() { return timer_; }
  Vga& vga() { return vga_; }
  Keyboard& keyboard() { return keyboard_; }
  Console& console() override { return console_; }
  Heap& heap() override { return heap_; }
  Mouse& mouse() { return mouse_; }
  Speaker& speaker() { return speaker_; }
  Pit& pit() { return pit_; }
  FrontEnd* front_end() { return front_end_.get(); }

  // The DOS-facing operations.
  bool kbhit() override;
  int getch() override;
  void interrupt(int number, REGPACK& regs) override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint16_t tick_word() override;
  far_ptr<void> data_block(uint16_t bytes) override;
  void set_vector(int number, InterruptHandler handler) override;
  InterruptHandler vector(int number) const override;
  // Waits `ms` milliseconds of machine time (delay).
  void delay(unsigned ms) override;
  // The program's file, from --picture or its directory, at the sync point; the end of the
  // run.
  std::FILE* open_file(const char* name, const char* mode) override;
  [[noreturn]] void exit(int status) override;
  // Machine time in PIT clocks since start.
  uint64_t clocks();
  // The screen as it is now, with the mouse driver's cursor over it.
  Frame compose();
  // The BIOS's own handlers for 08h (calls 1Ch), 09h (buffers the key) and 1Ch (nothing),
  // what getvect gives before a program sets its own.
  void bios_timer_interrupt() override;
  void bios_keyboard_interrupt() override;
  // --sound-out: the speaker's sound from the start of the run up to now as a WAV file,
  // written whole or not at all; false with one line in `error`.
  bool write_sound(std::string* error);

  // Brings clock, screen and input up to date; ends the run on time-out or interrupt.
  void sync() override;
  // Screenshot of the screen as it is now, as DIR/exit.png (when recording).
  void record_exit();
  // Whether --record stopped because a screenshot could not be written.
  bool recording_lost() const { return recording_.lost(); }
  // Files the program reads that come from --picture instead of its directory.
  void set_pictures(std::unique_ptr<PictureFiles> pictures) { pictures_ = std::move(pictures); }
  // What each screen of the program shows, in order (a filter demo's; empty: no such list).
  void set_screens(std::vector<std::string> screens) { screens_ = std::move(screens); }
  // A shape demo's modes (the guide's): each key and the mode it leaves the program in, the
  // first the one it starts in, and the mode of any other key; the title says the mode.
  void set_modes(std::vector<std::pair<std::string, std::string>> modes, std::string other) {
    modes_ = std::move(modes);
    other_mode_ = std::move(other);
  }
  // The program's key legend, for the front end to show (F1).
  void set_legend(const std::vector<std::pair<std::string, std::string>>& legend);
  const PictureFiles* pictures() const { return pictures_.get(); }
  // The file the program last opened (or tried to open) for reading, as it named it.
  void note_read(const char* name) { last_read_ = name; }
  const std::string& last_read() const { return last_read_; }
  // Records the screen into `capture` from now on (--capture).
  void set_capture(std::unique_ptr<Capture> capture) { capture_ = std::move(capture); }
  // Writes the capture, if any, with the screen as it is now as its last frame; false with
  // one line in `error`.
  bool finish_capture(std::string* error);
  // Number of numbered screenshots taken so far (those beyond --record-limit are not written).
  int screenshots() const { return screenshots_; }
  // The tick count at start for a replay on the virtual clock (what --keys-out writes): such
  // that the program's first read of the tick word gives what it gave here (a program seeds
  // its generator from it; on the real clock, time passed before that first read).
  uint32_t replay_start_ticks() const { return replay_ticks_.value_or(timer_.start_ticks()); }
  // The times the host's threads have woken so far while the program waited (a getch, a
  // pause, --speed): the program's thread from the front end's wait, and the front end's own
  // thread. A waiting program wakes them for input and otherwise only a few times a second.
  struct WakeUps {
    uint64_t program_thread = 0;
    uint64_t front_end_thread = 0;
  };
  WakeUps wake_ups() const;
  // Flushes console text to the host and has the front end put the host display back; once.
  void restore_host();

  // Observers for tests: every port write and every interrupt call, as they happen, and every
  // read of the tick word before it is read (a test can move time on from there, for
  // instance to end a loop that only reads the clock).
  std::function<void(uint16_t port, uint8_t value)> on_port_write;
  std::function<void(int number, const REGPACK& before)> on_interrupt;
  std::function<void()> on_tick_read;

 private:
  void blocking_point();
  // The interrupts due, in the order a PC raises them: the timer's, then the keyboard's;
  // nothing to look at (the common case, at every call) until a program sets a handler.
  void raise_interrupts() {
    if (handlers_set_) raise_due_interrupts();
  }
  void raise_due_interrupts();
  // int 16h, the BIOS keyboard.
  void keyboard_interrupt(REGPACK& regs);
  // Waits (as getch does) until a key is in the buffer; ends the run when none can come.
  void wait_for_key();
  // One line on standard error the first time a function not answered is called.
  void not_emulated(int number, const REGPACK& regs, bool by_ax);
  // The speaker's input after a write to its ports.
  void update_speaker();
  void present_if_due();
  // Virtual clock: the host time before a frame may be made again (none with a capture).
  double host_seconds_to_next_frame() const;
  // A read of the tick count, however the program made it: counted, and the count brought
  // up to date. The far pointers' way in (timer_bytes_hook).
  void read_tick_count();
  static void timer_bytes_read();
  void end_if_front_end_ended();
  // The person's wishes through the front end's hotkeys: speed, pause; the title they see.
  void take_commands();
  void apply(MachineCommand command);
  void wait_while_paused();
  void pace_poll();
  // The front end's wait for input, at most `seconds`, counted.
  void wait_for_input(double seconds);
  // The program looks at the keyboard: the keys it sees for the first time are noted with
  // the poll that replays them (getch: after the poll, so that a kbhit there does not take
  // them earlier; at poll 0, at once) and the front end hears of it.
  void note_keys_seen(bool in_getch);
  // `measure`: the polls a second may be measured anew (not in the middle of a pause).
  void update_title(bool measure = true);
  // The program's name and, on a graphics screen of a filter demo, which screen of how many
  // it is and what it shows ("gradmag1 — screen 4 of 4: gradient magnitude").
  std::string screen_title() const;

  MachineOptions options_;
  Memory memory_;
  Timer timer_;
  Vga vga_;
  Keyboard keyboard_;
  Console console_;
  Heap heap_;
  Mouse mouse_;
  Pit pit_;
  Speaker speaker_;
  uint8_t port61_ = 0;
  bool speaker_heard_ = false;  // a front end plays it, or --sound-out writes it
  // The program's handlers for 08h, 09h, 1Ch (null: the BIOS's).
  InterruptHandler vectors_[3] = {};
  bool handlers_set_ = false;  // any of vectors_
  bool in_handler_ = false;
  uint64_t next_timer_interrupt_ = 0;
  KeyWord delivered_word_ = 0;  // the key the BIOS's int 09h handler buffers
  std::vector<uint32_t> said_not_emulated_;
  std::unique_ptr<FrontEnd> front_end_;
  std::unique_ptr<Capture> capture_;
  std::unique_ptr<PictureFiles> pictures_;
  std::string last_read_;
  Recording recording_;
  uint32_t data_next_off_ = 0;  // up to 0x10000: the segment is full
  double next_frame_ = 0;
  SparseClock::Clock::time_point next_host_frame_{};  // virtual clock: see present_if_due
  SparseClock display_clock_;  // real clock: when present_if_due reads the time
  SparseClock tick_clock_;     // real clock: when a read of the tick word reads the time
  std::optional<Frame> presented_;  // the screen the front end shows
  int screenshots_ = 0;
  bool restored_ = false;
  // --speed: at most speed_ polls a second of host time, the next not before next_poll_.
  std::optional<uint32_t> speed_;
  std::chrono::steady_clock::time_point next_poll_{};
  bool paused_ = false;
  // Polls counted over whole seconds of host time, for the title.
  std::chrono::steady_clock::time_point rate_since_{};
  uint64_t rate_polls_ = 0;
  std::optional<uint64_t> polls_per_second_;
  std::string title_;
  // The filter demos' screens in order (from the guide); screen n is the one a program shows
  // at its n-th getch, as --record numbers them.
  std::vector<std::string> screens_;
  int getch_taken_ = 0;
  std::vector<std::pair<std::string, std::string>> modes_;
  std::string other_mode_;
  std::optional<int> last_code_;  // the last key code getch gave the program
  // The mode the last key the program took leaves it in (empty: a program without modes).
  std::string mode_title() const;
  std::optional<uint32_t> replay_ticks_;  // set at the first read of the tick word
  uint64_t waits_ = 0;  // calls of the front end's wait
  Machine* previous_;
  DosBackend* previous_backend_ = nullptr;
};

// Set asynchronously (signals, the time-out alarm); checked at every sync point.
void request_exit(int status);

}  // namespace host
