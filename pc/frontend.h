// What shows the emulated screen to a person and brings their keys in: a window, a
// terminal, or nothing (headless).
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/keyboard.h"
#include "pc/options.h"
#include "pc/vga.h"

namespace pc {

// What a person asks of the machine itself with a front end's hotkeys.
enum class MachineCommand { slower, faster, pause };

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Shows a frame; called at most at the display's rate, and only with a frame that looks
  // different from the last one.
  virtual void present(const Frame& frame) = 0;
  // Moves waiting host input into the keyboard without blocking.
  virtual void pump(Keyboard& keyboard) = 0;
  // Blocks until host input arrives or `seconds` pass, then pumps; burns no CPU meanwhile.
  virtual void wait(Keyboard& keyboard, double seconds) = 0;
  // True once the person asked to end the run (closed the window, Ctrl+C).
  virtual bool quit_requested() const = 0;
  // Leaves the host display as it was found; called on every way out.
  virtual void restore() = 0;
  // Called where a program may spin waiting (the keyboard poll, the tick word, the status
  // port), after the sync point: a front end that shares its thread with the host's event
  // loop (the browser's) gives the loop a turn here. The others need nothing.
  virtual void blocking_point() {}
  // The machine commands asked for since the last call, oldest first; none by default.
  virtual std::vector<MachineCommand> take_commands() { return {}; }
  // A line about the run to show where the front end can (a window's or terminal's title);
  // called when it changes. Ignored by default.
  virtual void set_title(const std::string& title) { (void)title; }
  // True when `wait` may be called from any call into the platform; false when only from the
  // blocking points and getch (the browser's, which can suspend only on those paths): the
  // machine then keeps a pause there.
  virtual bool waits_at_any_call() const { return true; }
  // The keys the program has seen so far, each with the poll a key script replays it at,
  // and the tick count at start (what --keys-out writes); called when more are seen.
  virtual void keys_taken(const std::vector<ScriptedKey>& keys, uint32_t start_ticks) {
    (void)keys, (void)start_ticks;
  }
};

// The front ends' own keys, which never reach the program: one table for all of them and for
// the help text. `word` is the BIOS keystroke word the key gives (0: a key without one).
enum class Hotkey { fullscreen, screenshot, slower, faster, pause };
struct HotkeyEntry {
  Hotkey hotkey;
  const char* keys;     // as a person reads them
  KeyWord word;
  bool window, terminal;  // the front ends that take it
  const char* action;
};
extern const HotkeyEntry kHotkeys[6];
// The hotkey `word` is in the window (terminal: false) or the terminal, if any.
std::optional<Hotkey> hotkey_for(KeyWord word, bool terminal);
// The machine command a hotkey gives, if it is one.
std::optional<MachineCommand> command_for(Hotkey hotkey);

// True when the two frames show the same picture.
bool same_picture(const Frame& a, const Frame& b);

// Keeps a front end's drawing thread to a share of one core, so that on a busy host it
// takes little from the program: after a picture that took t to draw, the next one waits
// until t * (1 / share - 1) more has passed, at most a second (a draw that long was held up,
// the process stopped, rather than busy). Cheap pictures still go out at every frame.
class DrawPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit DrawPacer(double share = 0.25) : rest_per_busy_(1.0 / share - 1.0) {}
  // Milliseconds until the next picture may be drawn (0: now).
  int wait_ms(Clock::time_point now = Clock::now()) const {
    if (now >= next_) return 0;
    return int(std::chrono::duration<double, std::milli>(next_ - now).count()) + 1;
  }
  void drawn(Clock::time_point start, Clock::time_point end) {
    std::chrono::duration<double> rest = (end - start) * rest_per_busy_;
    next_ = end + std::chrono::duration_cast<Clock::duration>(
                      std::min(rest, std::chrono::duration<double>(1.0)));
  }

 private:
  double rest_per_busy_;
  Clock::time_point next_{};
};

// Keys without a character of their own, as the host reports them.
enum class HostKey {
  esc, backspace, tab, enter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, pgup, left, right, end, down, pgdn, ins, del,
  kp_divide, kp_multiply, kp_minus, kp_plus, kp_enter,
};

struct KeyMods {
  bool shift = false, ctrl = false, alt = false;
};

// The keystroke word the BIOS gives for `key` with `mods` (Alt over Ctrl over Shift, as the
// BIOS looks at them); 0 for a combination that gives none.
KeyWord bios_key(HostKey key, KeyMods mods);
// The word for a character key: `c` is the character typed (Shift already applied, 'A',
// '!'), with Ctrl or Alt held or not; 0 for a combination that gives none (Ctrl+1).
KeyWord bios_char_key(char c, KeyMods mods);

// Starts a front end's own thread. It takes none of the asynchronous signals (SIGINT,
// SIGTERM, SIGHUP, SIGWINCH ...): they reach the program's thread, which acts on them and
// whose waits they interrupt. A crash on it still reaches the platform's handler.
std::thread start_front_end_thread(std::function<void()> body);

// Settles `automatic` display to what this host can show.
DisplayKind resolve_display(DisplayKind requested);

// The front end for `kind` (already resolved, not automatic); null for none, or when that
// front end was not built or cannot start (the reason goes to `error`).
std::unique_ptr<FrontEnd> make_front_end(DisplayKind kind, const MachineOptions& options,
                                         std::string* error);

}  // namespace pc
