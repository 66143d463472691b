// What shows the emulated screen to a person and brings their keys in: a window, a
// terminal, the page's canvas, or nothing (headless). Each front end implements FrontEnd;
// host/front_end_registry.h lists them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/speaker.h"
#include "machine/vga.h"

namespace host {

using namespace ::machine;

// The status of a run whose front end lost its display, the window's connection to the
// display server (sysexits' EX_UNAVAILABLE).
inline constexpr int kDisplayLostStatus = 69;

// What a person asks of the machine itself with a front end's hotkeys.
// full_speed: no --speed limit any more (the page's fast forward).
enum class MachineCommand { slower, faster, pause, full_speed };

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
  // Moves the pointer's position (a screen pixel: mouse_screen_size of the mode the last
  // frame presented shows) and buttons into the mouse; called on the program's thread right
  // after each pump and wait. Nothing by default (no pointer).
  virtual void pump_mouse(Mouse& mouse) { (void)mouse; }
  // --audio=auto: plays `speaker` from now until restore(), pulling its samples (through a
  // SpeakerPlayer) from the front end's own audio thread or callback. Called once, on the
  // program's thread, before the program starts; false when the front end plays nothing
  // (the default: headless).
  virtual bool start_audio(Speaker& speaker) { (void)speaker; return false; }
  // True once the person asked to end the run (closed the window, Ctrl+C).
  virtual bool quit_requested() const = 0;
  // True once the display the front end shows on has gone (the window's connection to the
  // display server lost): the run ends with kDisplayLostStatus. None do by default.
  virtual bool display_lost() const { return false; }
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
  // The program's keys, each row of keys and what they do, for the front end to show on
  // request (the window and the terminal: F1, over the screen and never into video memory).
  // Ignored by default.
  virtual void set_legend(const std::vector<std::pair<std::string, std::string>>& legend) {
    (void)legend;
  }
  // True when `wait` may be called from any call into the platform; false when only from the
  // blocking points and getch (the browser's, which can suspend only on those paths): the
  // machine then keeps a pause there.
  virtual bool waits_at_any_call() const { return true; }
  // The keys the program has seen so far, each with the poll a key script replays it at,
  // and the tick count at start (what --keys-out writes); called when more are seen.
  virtual void keys_taken(const std::vector<ScriptedKey>& keys, uint32_t start_ticks) {
    (void)keys, (void)start_ticks;
  }
  // How many times the front end's own thread, if it has one, has woken so far (it may be
  // read from any thread): what shows that the thread sleeps while nothing happens.
  virtual uint64_t thread_wake_ups() const { return 0; }
};

}  // namespace host
