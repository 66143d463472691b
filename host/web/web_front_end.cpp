// The browser front end: frames go to the page's canvas and its key events come in. The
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
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Host time between two turns given to the browser while the program runs.
constexpr double kTurnSeconds = 0.016;

class WebFrontEnd : public FrontEnd {
 public:
  void present(const Frame& frame) override {
    frame_ = frame;
    frame_waiting_ = true;
  }

  void pump(Keyboard& keyboard) override { take_keys(keyboard); }

  void blocking_point() override {
    if (!clock_.due()) return;
    Clock::time_point now = Clock::now();
    clock_.read(now);
    if (now - last_turn_ < std::chrono::duration<double>(kTurnSeconds)) return;
    show_waiting_frame();
    web_host_yield(polls());
    last_turn_ = Clock::now();
    clock_.read(last_turn_);
  }

  void wait(Keyboard& keyboard, double seconds) override {
    show_waiting_frame();
    if (!web_host_key_waiting()) web_host_wait(int(seconds * 1000 + 0.5), polls());
    last_turn_ = Clock::now();
    clock_.read(last_turn_);
    take_keys(keyboard);
  }

  // A run the page no longer wants ends with its worker.
  bool quit_requested() const override { return false; }

  std::vector<MachineCommand> take_commands() override { return std::exchange(commands_, {}); }
  // The line describes the screen as it is now ("paused"): the frame waiting goes out first.
  void set_title(const std::string& title) override {
    show_waiting_frame();
    web_host_title(title.c_str());
  }
  bool waits_at_any_call() const override { return false; }
  // The page keeps the keys seen so far for its Share button.
  void keys_taken(const std::vector<ScriptedKey>& keys, uint32_t start_ticks) override {
    web_host_keys(key_script_text(keys).c_str(), int(start_ticks));
  }

  // The page keeps the program's last screen (a demo's rate line in text mode).
  void restore() override {
    if (Machine::has_current()) present(Machine::current().vga().compose());
    show_waiting_frame();
  }

 private:
  using Clock = SparseClock::Clock;

  static double polls() { return double(Machine::current().timer().polls()); }

  void show_waiting_frame() {
    if (!frame_waiting_) return;
    frame_waiting_ = false;
    rgba_from(frame_, &rgba_, &width_, &height_);
    web_host_present(rgba_.data(), width_, height_);
  }

  // The keys the page sent: the window's hotkeys for speed and pause become commands (the
  // page keeps fullscreen and screenshots), every other key goes to the program.
  void take_keys(Keyboard& keyboard) {
    char key[32], code[32];
    int mods;
    while ((mods = web_host_next_key(key, sizeof key, code, sizeof code)) >= 0) {
      KeyWord word = bios_word_for(key, code, {(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0});
      std::optional<Hotkey> hotkey =
          std::strcmp(key, "Pause") == 0 ? std::optional<Hotkey>(Hotkey::pause) : hotkey_for(word, false);
      if (std::optional<MachineCommand> command = hotkey ? command_for(*hotkey) : std::nullopt)
        commands_.push_back(*command);
      else if (word)
        keyboard.type(word);
    }
  }

  std::vector<MachineCommand> commands_;
  Frame frame_;
  bool frame_waiting_ = false;
  std::vector<uint8_t> rgba_;
  int width_ = 0, height_ = 0;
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
