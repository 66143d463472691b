// The browser front end: frames go to the page's canvas, its key presses and releases and
// the pointer on the screen come in, and the speaker's samples go out to it. The
// program runs in a worker (host/web/site/worker.js), whose events are taken only when the
// program lets it: at the machine's blocking points (keyboard poll, tick word, status port)
// the front end gives the worker a turn once 16 ms of host time have passed since the last
// (an Asyncify suspension, resumed by a MessageChannel message, which has no timer clamp),
// and while the program waits in getch it sleeps until a key or its time-out. Only those
// calls suspend, so only the code on their call paths needs Asyncify's instrumentation
// (host/web/CMakeLists.txt).
//
// A frame is kept as it comes and made into the canvas's pixels once, when a turn begins;
// and the host clock (a call out of the module, dear next to a poll) is read at only some
// of the blocking points (SparseClock).
//
// A replay: the page may ask for fast forward (no frames, a turn every 100 ms, no --speed
// limit) until the key script is all taken, and may name a poll at which the run is held
// (a run shared while it ran: the replay stops where it was shared, until the page lets it
// go on). The keys taken go to the page as they come, only the new ones each time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <string>

#include "host/front_end_registry.h"
#include "host/host_keys.h"
#include "host/hotkeys.h"
#include "host/machine.h"
#include "host/screenshot.h"
#include "host/sparse_clock.h"
#include "host/web/web_host.h"
#include "util/dac.h"

namespace host {

using namespace ::machine;

namespace {

// The keys without a character, by KeyboardEvent.key.
struct DomKey {
  const char* name;
  HostKey key;
};
constexpr DomKey kDomKeys[] = {
    {"Escape", HostKey::esc},   {"Backspace", HostKey::backspace}, {"Tab", HostKey::tab},
    {"Enter", HostKey::enter},  {"F1", HostKey::f1},     {"F2", HostKey::f2},
    {"F3", HostKey::f3},        {"F4", HostKey::f4},     {"F5", HostKey::f5},
    {"F6", HostKey::f6},        {"F7", HostKey::f7},     {"F8", HostKey::f8},
    {"F9", HostKey::f9},        {"F10", HostKey::f10},   {"F11", HostKey::f11},
    {"F12", HostKey::f12},      {"Home", HostKey::home}, {"ArrowUp", HostKey::up},
    {"PageUp", HostKey::pgup},  {"ArrowLeft", HostKey::left}, {"ArrowRight", HostKey::right},
    {"End", HostKey::end},      {"ArrowDown", HostKey::down}, {"PageDown", HostKey::pgdn},
    {"Insert", HostKey::ins},   {"Delete", HostKey::del},
};
// The keypad's grey keys, by KeyboardEvent.code: they have scan codes of their own.
constexpr DomKey kDomCodes[] = {
    {"NumpadDivide", HostKey::kp_divide}, {"NumpadMultiply", HostKey::kp_multiply},
    {"NumpadSubtract", HostKey::kp_minus}, {"NumpadAdd", HostKey::kp_plus},
    {"NumpadEnter", HostKey::kp_enter},
};

// The make code of each key, by KeyboardEvent.code (the key's place on the keyboard, whatever
// its layout types): what port 0x60 gives for it. The grey keys give their plain codes.
struct DomScan {
  const char* code;
  uint8_t scan;
};
constexpr DomScan kDomScans[] = {
    {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A},
    {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"KeyQ", 0x10}, {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14},
    {"KeyY", 0x15}, {"KeyU", 0x16}, {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19},
    {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Enter", 0x1C}, {"ControlLeft", 0x1D},
    {"KeyA", 0x1E}, {"KeyS", 0x1F}, {"KeyD", 0x20}, {"KeyF", 0x21}, {"KeyG", 0x22},
    {"KeyH", 0x23}, {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26}, {"Semicolon", 0x27},
    {"Quote", 0x28}, {"Backquote", 0x29}, {"ShiftLeft", 0x2A}, {"Backslash", 0x2B},
    {"KeyZ", 0x2C}, {"KeyX", 0x2D}, {"KeyC", 0x2E}, {"KeyV", 0x2F}, {"KeyB", 0x30},
    {"KeyN", 0x31}, {"KeyM", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35},
    {"ShiftRight", 0x36}, {"NumpadMultiply", 0x37}, {"AltLeft", 0x38}, {"Space", 0x39},
    {"CapsLock", 0x3A}, {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E},
    {"F5", 0x3F}, {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44},
    {"NumLock", 0x45}, {"ScrollLock", 0x46}, {"Numpad7", 0x47}, {"Numpad8", 0x48},
    {"Numpad9", 0x49}, {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B}, {"Numpad5", 0x4C},
    {"Numpad6", 0x4D}, {"NumpadAdd", 0x4E}, {"Numpad1", 0x4F}, {"Numpad2", 0x50},
    {"Numpad3", 0x51}, {"Numpad0", 0x52}, {"NumpadDecimal", 0x53}, {"IntlBackslash", 0x56},
    {"F11", 0x57}, {"F12", 0x58},
    // The grey keys (0xE0 and the code on a PC's keyboard).
    {"NumpadEnter", 0x1C}, {"ControlRight", 0x1D}, {"NumpadDivide", 0x35}, {"AltRight", 0x38},
    {"Home", 0x47}, {"ArrowUp", 0x48}, {"PageUp", 0x49}, {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D}, {"End", 0x4F}, {"ArrowDown", 0x50}, {"PageDown", 0x51},
    {"Insert", 0x52}, {"Delete", 0x53},
};

// The machine's samples a second for the page's speaker.
constexpr uint32_t kSpeakerRate = 44100;

// Host time between two turns given to the browser while the program runs; in fast forward.
constexpr double kTurnSeconds = 0.016;
constexpr double kFastTurnSeconds = 0.1;

class WebFrontEnd : public FrontEnd {
 public:
  void present(const Frame& frame) override {
    frame_ = frame;
    frame_waiting_ = true;
    mode_ = frame.mode;
  }

  void pump(Keyboard& keyboard) override { take_keys(keyboard); }

  void pump_mouse(Mouse& mouse) override { take_mouse(mouse); }

  // The page plays the speaker once the person has pressed a key or tapped (a browser's
  // rule), and while its sound is on; until then the samples are let go.
  bool start_audio(Speaker& speaker) override {
    speaker_ = &speaker;
    return true;
  }

  void blocking_point() override {
    if (hold_at_ >= 0 && polls() >= hold_at_) hold();
    if (!clock_.due()) return;
    Clock::time_point now = Clock::now();
    clock_.read(now);
    if (now - last_turn_ < std::chrono::duration<double>(fast_ ? kFastTurnSeconds : kTurnSeconds))
      return;
    if (!fast_) show_waiting_frame();
    send_speaker();
    web_host_yield(polls());
    last_turn_ = Clock::now();
    clock_.read(last_turn_);
    take_fast_forward();
  }

  // While the speaker sounds, a wait lasts no longer than the page's queue of samples can
  // play without more (a tenth of a second): the samples go at each turn.
  void wait(Keyboard& keyboard, double seconds) override {
    show_waiting_frame();
    send_speaker();
    if (sounding_) seconds = std::min(seconds, kSoundingWait);
    if (!web_host_key_waiting() && !web_host_mouse_waiting())
      web_host_wait(int(seconds * 1000 + 0.5), polls());
    last_turn_ = Clock::now();
    clock_.read(last_turn_);
    take_keys(keyboard);
  }

  // A run the page no longer wants ends with its worker.
  bool quit_requested() const override { return false; }

  std::vector<MachineCommand> take_commands() override { return std::exchange(commands_, {}); }
  // The line describes the screen as it is now ("paused"): the frame waiting goes out first
  // (in fast forward there is none to show).
  void set_title(const std::string& title) override {
    if (!fast_) show_waiting_frame();
    web_host_title(title.c_str());
  }
  bool waits_at_any_call() const override { return false; }
  // The page keeps the keys seen so far for its Share button.
  void keys_taken(const std::vector<ScriptedKey>& keys, uint32_t start_ticks) override {
    if (keys.size() < keys_sent_) keys_sent_ = 0;  // not the same list: all of it again
    const std::vector<ScriptedKey> more(keys.begin() + std::ptrdiff_t(keys_sent_), keys.end());
    const int script_keys = Machine::has_current() ? int(Machine::current().options().keys.size()) : 0;
    web_host_keys(key_script_text(more).c_str(), int(keys_sent_), int(keys.size()), int(start_ticks),
                  script_keys);
    keys_sent_ = keys.size();
    if (fast_ && !replaying()) show_frames_again();
  }

  // The page keeps the program's last screen (a demo's rate line in text mode).
  void restore() override {
    if (Machine::has_current()) present(Machine::current().vga().compose());
    show_waiting_frame();
  }

 private:
  using Clock = SparseClock::Clock;

  static double polls() { return double(Machine::current().timer().polls()); }

  // A replay goes on while its script has keys left or a hold is still ahead.
  bool replaying() const {
    return hold_at_ >= 0 ||
           (Machine::has_current() && keys_sent_ < Machine::current().options().keys.size());
  }
  // Fast forward, when the page asks for it (at a turn) and while the replay goes on.
  void take_fast_forward() {
    if (fast_ || !web_host_fast() || !replaying()) return;
    fast_ = true;
    commands_.push_back(MachineCommand::full_speed);
    web_host_fast_began();
  }
  void show_frames_again() {
    fast_ = false;
    web_host_fast_ended();
    if (Machine::has_current()) present(Machine::current().vga().compose());
    show_waiting_frame();
  }
  // The run as it was shared: the screen of this poll shown, and nothing more done until
  // the page lets the run go on (it sleeps meanwhile, keys kept for later).
  void hold() {
    hold_at_ = -1;
    if (fast_) fast_ = false, web_host_fast_ended();
    if (Machine::has_current()) present(Machine::current().vga().compose());
    show_waiting_frame();
    web_host_held(polls());
    while (web_host_holding()) web_host_wait(100, polls());
    last_turn_ = Clock::now();
    clock_.read(last_turn_);
  }

  void show_waiting_frame() {
    if (!frame_waiting_) return;
    frame_waiting_ = false;
    rgba_from(frame_, &rgba_, &width_, &height_);
    web_host_present(rgba_.data(), width_, height_);
  }

  // The keys the page sent, pressed and let go: the window's hotkeys for speed and pause
  // become commands (the page keeps fullscreen and screenshots), every other key goes to the
  // program, its make and break codes to port 0x60 and its word into the buffer. A release
  // goes only for a key the program was given the press of (not a hotkey's).
  void take_keys(Keyboard& keyboard) {
    char key[32], code[32];
    int mods;
    while ((mods = web_host_next_key(key, sizeof key, code, sizeof code)) >= 0) {
      KeyMods held{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0};
      KeyWord word = bios_word_for(key, code, held);
      uint8_t scan = make_code_for(code, word);
      bool up = (mods & 8) != 0;
      if (std::strcmp(code, "ShiftRight") == 0) right_shift_ = !up;
      keyboard.set_shift_flags(uint8_t((held.shift ? right_shift_ ? kShiftRight : kShiftLeft : 0) |
                                       (held.ctrl ? kShiftCtrl : 0) | (held.alt ? kShiftAlt : 0)));
      if (up) {
        if (scan && down_[scan]) keyboard.key_up(scan);
        down_[scan] = false;
        continue;
      }
      std::optional<Hotkey> hotkey =
          std::strcmp(key, "Pause") == 0 ? std::optional<Hotkey>(Hotkey::pause) : hotkey_for(word, false);
      if (std::optional<MachineCommand> command = hotkey ? command_for(*hotkey) : std::nullopt) {
        commands_.push_back(*command);
      } else if (scan) {
        keyboard.key_down(scan, word);
        down_[scan] = true;
      }
    }
  }

  // The pointer's moves, presses and releases the page sent, in the screen pixels of the
  // mode shown. A button pressed and let go within one call is let go at the next, so that a
  // program looking at the buttons in between sees the click.
  void take_mouse(Mouse& mouse) {
    int xy[2], size[2], buttons;
    while ((buttons = web_host_next_mouse(xy, size)) >= 0) {
      ScreenSize screen = mouse_screen_size(mode_);
      mice_.push_back({size[0] > 0 ? xy[0] * screen.width / size[0] : 0,
                       size[1] > 0 ? xy[1] * screen.height / size[1] : 0, buttons, screen});
    }
    int pressed_now = 0;
    for (; !mice_.empty(); mice_.pop_front()) {
      const Pointer& m = mice_.front();
      if (pointer_.buttons & ~m.buttons & pressed_now) break;
      if (!have_pointer_ || m.x != pointer_.x || m.y != pointer_.y)
        mouse.move_to(m.x, m.y, m.screen);
      have_pointer_ = true;
      pressed_now |= m.buttons & ~pointer_.buttons;
      pointer_ = m;
      mouse.set_buttons(uint8_t(m.buttons));
    }
  }

  // The speaker's samples up to the machine time reached, to the page while it plays them
  // (else let go), once the program has first sounded it; what is behind them is forgotten.
  // Past half a second at once (the virtual clock far ahead of the host's), only the last
  // half second goes.
  void send_speaker() {
    if (!speaker_) return;
    uint64_t reached = speaker_->reached();
    uint64_t end = reached * kSpeakerRate / kPitHz;
    if (!started_speaker_ || !web_host_speaker_wanted() || !speaker_->has_sounded()) {
      started_speaker_ = true;
      next_sample_ = end;
      sounding_ = false;
    }
    if (end > next_sample_ + kSpeakerRate / 2) next_sample_ = end - kSpeakerRate / 2;
    if (end > next_sample_) {
      samples_.resize(size_t(end - next_sample_));
      speaker_->render(next_sample_, kSpeakerRate, samples_.data(), samples_.size());
      web_host_speaker(samples_.data(), int(samples_.size()));
      sounding_ = std::any_of(samples_.begin(), samples_.end(), [](int16_t v) { return v != 0; });
      next_sample_ = end;
    }
    speaker_->forget_before(next_sample_ * kPitHz / kSpeakerRate);
  }

  // Longest wait while the speaker sounds.
  static constexpr double kSoundingWait = 0.04;

  std::vector<MachineCommand> commands_;
  bool down_[256] = {};       // the keys the program was given the press of, by make code
  bool right_shift_ = false;  // the right Shift key held (its own bit in the shift flags)
  DisplayMode mode_ = DisplayMode::text80x25;  // of the last frame presented
  struct Pointer {
    int x, y, buttons;
    ScreenSize screen;  // the screen of the mode shown when the page measured it
  };
  std::deque<Pointer> mice_;  // from the page, not yet given to the mouse
  bool have_pointer_ = false;
  Pointer pointer_{};         // as last given to the mouse
  Speaker* speaker_ = nullptr;
  bool started_speaker_ = false;
  bool sounding_ = false;      // the last samples sent were not all silence
  uint64_t next_sample_ = 0;   // the first sample not yet sent or let go
  std::vector<int16_t> samples_;
  Frame frame_;
  bool frame_waiting_ = false;
  std::vector<uint8_t> rgba_;
  int width_ = 0, height_ = 0;
  size_t keys_sent_ = 0;              // the keys the page has heard of
  double hold_at_ = web_host_hold_at();  // the poll to hold the run at; -1: none
  bool fast_ = false;                 // fast forward
  SparseClock clock_;  // read at blocking points: is a turn due?
  Clock::time_point last_turn_ = Clock::now();
};

}  // namespace

KeyWord bios_word_for(const std::string& key, const std::string& code, KeyMods mods) {
  for (const DomKey& k : kDomCodes)
    if (code == k.name) return bios_key(k.key, mods);
  for (const DomKey& k : kDomKeys)
    if (key == k.name) return bios_key(k.key, mods);
  if (key.size() == 1) return bios_char_key(key[0], mods);
  return 0;  // a dead key, a modifier alone, a character outside ASCII
}

uint8_t make_code_for(const std::string& code, KeyWord word) {
  for (const DomScan& d : kDomScans)
    if (code == d.code) return d.scan;
  return key_origin(word).scan;
}

void rgba_from(const Frame& frame, std::vector<uint8_t>* rgba, int* width, int* height) {
  if (frame.mode == DisplayMode::text80x25) {
    RgbImage img = render_rgb(frame);
    *width = img.width;
    *height = img.height;
    rgba->resize(size_t(img.width) * img.height * 4);
    for (size_t i = 0, n = size_t(img.width) * img.height; i < n; ++i)
      std::memcpy(&(*rgba)[i * 4], &img.rgb[i * 3], 3), (*rgba)[i * 4 + 3] = 255;
    return;
  }
  *width = frame.width;
  *height = frame.height;
  const size_t pixels = size_t(frame.width) * frame.height;
  rgba->resize(pixels * 4);
  uint8_t* out = rgba->data();
  if (frame.mode == DisplayMode::rgb320x200) {
    for (size_t i = 0; i < pixels; ++i, out += 4)
      out[0] = frame.pixels[i * 3], out[1] = frame.pixels[i * 3 + 1],
      out[2] = frame.pixels[i * 3 + 2], out[3] = 255;
    return;
  }
  // Indexed: each DAC entry made into its four bytes once, then one copy a pixel.
  uint8_t colours[256][4];
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) colours[i][k] = util::dac_to_8bit(frame.dac[i * 3 + k]);
    colours[i][3] = 255;
  }
  for (size_t i = 0; i < pixels; ++i, out += 4) std::memcpy(out, colours[frame.pixels[i]], 4);
}

// In the browser the screenshots of --record go to the page, which keeps them under the
// name of the file opened for them (the file itself stays empty).
bool write_png(const Frame& frame, std::FILE* file, const PngShape&) {
  std::vector<uint8_t> rgba;
  int width, height;
  rgba_from(frame, &rgba, &width, &height);
  web_host_screenshot(fileno(file), rgba.data(), width, height);
  return true;
}

// The browser build's one front end: the page's canvas.
extern const FrontEndEntry web_front_end_entry = {
    DisplayKind::web, "web", "the page's canvas", "emscripten", [] { return true; },
    [](const MachineOptions&, std::string*) -> std::unique_ptr<FrontEnd> {
      return std::make_unique<WebFrontEnd>();
    }};

}  // namespace host
