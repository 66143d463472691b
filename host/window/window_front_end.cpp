// The window front end: SDL2 on a thread of its own, so that drawing and the window
// system's events never hold up the program. The program's thread hands over frames and
// takes keys; both sides meet under one mutex.
#include "host/window/window_front_end.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#ifdef VGAKIT_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/draw_pacer.h"
#include "host/files.h"
#include "host/front_end_thread.h"
#include "host/host_keys.h"
#include "host/hotkeys.h"
#include "host/legend.h"
#include "host/messages.h"
#include "host/screenshot.h"
#include "util/printable.h"

namespace host {

using namespace ::machine;

namespace {

constexpr int kDefaultWidth = 960;  // three times 320 x 240
constexpr int kDefaultHeight = 720;
constexpr int kIdleWakeMs = 100;

// The video drivers that put a window in front of a person. SDL falls back to others
// (offscreen, dummy) that show nothing: a run there would wait for keys nobody can type.
constexpr const char* kShownDrivers[] = {"x11", "wayland", "kmsdrm"};

bool set_in_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The drivers worth trying on this host, in order: X and Wayland where their sessions say
// they are (libwayland complains on standard error otherwise), the console's DRM last.
std::vector<std::string> drivers_to_try() {
  std::vector<std::string> list;
  if (set_in_env("DISPLAY")) list.push_back("x11");
  if (set_in_env("WAYLAND_DISPLAY") ||
      (set_in_env("XDG_RUNTIME_DIR") &&
       access((std::string(std::getenv("XDG_RUNTIME_DIR")) + "/wayland-0").c_str(), F_OK) == 0))
    list.push_back("wayland");
  list.push_back("kmsdrm");
  return list;
}

// Starts SDL's video on a driver that shows a window. SDL_VIDEODRIVER, when set, is the
// user's choice and is tried alone. Otherwise each driver is tried on its own, so that the
// error told is the one from the display the session names, not from the last fallback.
bool start_video(std::string* error) {
  bool started = false;
  if (set_in_env("SDL_VIDEODRIVER")) {
    started = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!started) *error = SDL_GetError();  // copied before SDL goes
  } else {
    std::string first_error;
    for (const std::string& driver : drivers_to_try()) {
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
      started = SDL_Init(SDL_INIT_VIDEO) == 0;
      if (started) break;
      if (first_error.empty()) first_error = SDL_GetError();
      SDL_Quit();
    }
    if (!started && (set_in_env("DISPLAY") || set_in_env("WAYLAND_DISPLAY"))) {
      const char* display = std::getenv(set_in_env("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
      *error = std::string("no display server answers on ") + display + " (SDL: " +
               first_error + ")";
    } else if (!started) {
      *error = "no display server (DISPLAY and WAYLAND_DISPLAY are not set, and no DRM "
               "display can be opened)";
    }
  }
  if (!started) {
    SDL_Quit();
    return false;
  }
  std::string driver = SDL_GetCurrentVideoDriver();
  for (const char* shown : kShownDrivers)
    if (driver == shown) return true;
  *error = "SDL's video driver '" + driver + "' shows no window";
  SDL_Quit();
  return false;
}

#ifdef VGAKIT_HAVE_X11
// Xlib's own handler ends the process with status 1 on any refused request. A request that
// fails for a window already gone (at teardown, a wake-up sent from the program's thread can
// reach the server after the window was destroyed) must not replace the program's status:
// the first refusal is reported, none ends the run. A lost connection still does.
int on_x_error(Display*, XErrorEvent* e) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true))
    say(stderr, "the display server refused a request (error %d, request %d.%d); the run goes on",
        int(e->error_code), int(e->request_code), int(e->minor_code));
  return 0;
}

class WindowFrontEnd;
thread_local WindowFrontEnd* t_window = nullptr;  // on a window's thread, that window
void lose_display(WindowFrontEnd* window);

// Xlib ends the process with status 1 once this returns, so it never does. Only the
// window's thread talks to the display server, so the loss meets it here: the window is
// marked lost, the program's thread ends the run with the status of a lost display (what
// the program wrote, the recording and the capture still written), and this thread stays
// here, holding Xlib's lock on the display, until the process ends.
int on_x_io_error(Display*) {
  say(stderr, "the connection to the display server was lost");
  if (t_window) lose_display(t_window);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
#endif

bool host_key_for(SDL_Keycode sym, bool numlock, HostKey* key) {
  switch (sym) {
    case SDLK_ESCAPE: *key = HostKey::esc; return true;
    case SDLK_BACKSPACE: *key = HostKey::backspace; return true;
    case SDLK_TAB: *key = HostKey::tab; return true;
    case SDLK_RETURN: *key = HostKey::enter; return true;
    case SDLK_HOME: *key = HostKey::home; return true;
    case SDLK_UP: *key = HostKey::up; return true;
    case SDLK_PAGEUP: *key = HostKey::pgup; return true;
    case SDLK_LEFT: *key = HostKey::left; return true;
    case SDLK_RIGHT: *key = HostKey::right; return true;
    case SDLK_END: *key = HostKey::end; return true;
    case SDLK_DOWN: *key = HostKey::down; return true;
    case SDLK_PAGEDOWN: *key = HostKey::pgdn; return true;
    case SDLK_INSERT: *key = HostKey::ins; return true;
    case SDLK_DELETE: *key = HostKey::del; return true;
    case SDLK_KP_DIVIDE: *key = HostKey::kp_divide; return true;
    case SDLK_KP_MULTIPLY: *key = HostKey::kp_multiply; return true;
    case SDLK_KP_MINUS: *key = HostKey::kp_minus; return true;
    case SDLK_KP_PLUS: *key = HostKey::kp_plus; return true;
    case SDLK_KP_ENTER: *key = HostKey::kp_enter; return true;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    *key = HostKey(int(HostKey::f1) + (sym - SDLK_F1));
    return true;
  }
  if (numlock) return false;  // the keypad types digits, as text
  switch (sym) {
    case SDLK_KP_7: *key = HostKey::home; return true;
    case SDLK_KP_8: *key = HostKey::up; return true;
    case SDLK_KP_9: *key = HostKey::pgup; return true;
    case SDLK_KP_4: *key = HostKey::left; return true;
    case SDLK_KP_6: *key = HostKey::right; return true;
    case SDLK_KP_1: *key = HostKey::end; return true;
    case SDLK_KP_2: *key = HostKey::down; return true;
    case SDLK_KP_3: *key = HostKey::pgdn; return true;
    case SDLK_KP_0: *key = HostKey::ins; return true;
    case SDLK_KP_PERIOD: *key = HostKey::del; return true;
    default: return false;
  }
}

class WindowFrontEnd : public FrontEnd {
 public:
  explicit WindowFrontEnd(const MachineOptions& options)
      : aspect_(options.aspect),
        integer_scale_(options.integer_scale),
        start_w_(options.window_width),
        start_h_(options.window_height),
        scaled_shots_(options.scaled_screenshots),
        shot_dir_(options.record_dir) {}
  ~WindowFrontEnd() override {
    restore();
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  // A display lost while the window opens still starts the run, which then ends as any run
  // that loses its display does.
  bool start(std::string* error) {
    thread_ = start_front_end_thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    state_changed_.wait(lock, [this] { return state_ != State::starting || display_lost_; });
    if (state_ == State::failed && !display_lost_) {
      lock.unlock();
      thread_.join();
      *error = "cannot open a window: " + start_error_;
      return false;
    }
    return true;
  }

  void present(const Frame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = frame;
    have_pending_ = true;
    // One wake-up at a time; one that SDL could not queue is tried with the next frame.
    if (!wake_pending_ && state_ == State::running && !display_lost_) wake_pending_ = wake();
  }

  void pump(Keyboard& keyboard) override {
    std::lock_guard<std::mutex> lock(mutex_);
    take_keys(keyboard);
  }

  void pump_mouse(Mouse& mouse) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pointer_moved_) mouse.move_to(pointer_x_, pointer_y_, pointer_screen_);
    pointer_moved_ = false;
    mouse.set_buttons(buttons_);
  }

  // The window's thread opens SDL's audio once the program first makes a sound, so that a
  // program that never does holds no audio device.
  bool start_audio(Speaker& speaker) override {
    std::lock_guard<std::mutex> lock(mutex_);
    speaker_ = &speaker;
    return true;
  }

  void wait(Keyboard& keyboard, double seconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    keys_ready_.wait_for(lock, std::chrono::duration<double>(seconds > 0 ? seconds : 0),
                         [this] {
                           return !keys_.empty() || quit_ || display_lost_ || !commands_.empty();
                         });
    take_keys(keyboard);
  }

  std::vector<MachineCommand> take_commands() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(commands_, {});
  }

  // Set by the SDL thread when it next wakes (at most kIdleWakeMs later).
  void set_title(const std::string& title) override {
    std::lock_guard<std::mutex> lock(mutex_);
    title_ = title;
    title_changed_ = true;
  }

  // Drawn over the picture while F1 has it shown (the SDL thread's next wake-up).
  void set_legend(const LegendRows& legend) override {
    std::lock_guard<std::mutex> lock(mutex_);
    legend_ = legend;
  }

  bool quit_requested() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
  }

  bool display_lost() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return display_lost_;
  }

  uint64_t thread_wake_ups() const override { return wake_ups_.load(std::memory_order_relaxed); }

  void restore() override {
    if (!thread_.joinable()) return;
    // exit() on the SDL thread itself (Xlib's own handler, when the display goes away before
    // ours is in place): it cannot wait for itself, and the process is on its way out.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::running && !display_lost_) {
      stop_ = true;
      wake();
    }
    state_changed_.wait(lock, [this] { return finished_ || display_lost_; });
    bool lost = display_lost_;
    lock.unlock();
    // A thread that met the lost display never leaves the handler: nothing of it to wait for.
    if (lost)
      thread_.detach();
    else
      thread_.join();
  }

  // The handler of a lost connection, on the thread that met the loss (this window's), which
  // never returns: it tells the program's thread and takes nothing another thread waits on.
  void lose_display() {
    // The libraries' own destructors at exit would wait for Xlib's lock on the display, which
    // this thread holds for good: the process ends, with the run's status, before they run.
    on_exit([](int status, void*) {
      std::fflush(nullptr);
      _exit(status);
    }, nullptr);
    // The window's thread never holds the lock while it calls SDL or Xlib, so it is free.
    std::lock_guard<std::mutex> lock(mutex_);
    display_lost_ = true;
    keys_ready_.notify_all();
    state_changed_.notify_all();
  }

 private:
  enum class State { starting, running, failed, stopped };

  // Wakes the window's thread, under the lock; false when the wake-up could not be queued.
  // With X it is the wake-up descriptor, so that the program's thread never calls SDL: SDL's
  // own wake-up is a message through the display server, and a thread that met the lost
  // connection there would never come back.
  bool wake() {
    if (wake_fd_ >= 0) {
      uint64_t one = 1;
      return write(wake_fd_, &one, sizeof one) == sizeof one || errno == EAGAIN;
    }
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    return SDL_PushEvent(&ev) > 0;
  }

  // The next event, waiting at most `ms` for one or for a wake-up. With X the wait is on
  // SDL's connection and the wake-up descriptor together.
  bool next_event(SDL_Event* ev, int ms) {
    if (wake_fd_ < 0) return ms == 0 ? SDL_PollEvent(ev) : SDL_WaitEventTimeout(ev, ms);
#ifdef VGAKIT_HAVE_X11
    if (SDL_PollEvent(ev)) return true;
    if (ms == 0) return false;
    // Nothing is waiting once Xlib has sent what it holds and read what has come (XPending),
    // and SDL holds no event of its own (one it queued after the last pump).
    if (XPending(x_display_) == 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      pollfd fds[2] = {{ConnectionNumber(x_display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      poll(fds, 2, ms);
      uint64_t count;
      if (fds[1].revents & POLLIN && read(wake_fd_, &count, sizeof count) < 0) count = 0;
    }
    return SDL_PollEvent(ev);
#else
    return false;
#endif
  }

  // A full BIOS buffer drops the key, as the BIOS does.
  void take_keys(Keyboard& keyboard) {
    keyboard.set_shift_flags(shift_flags_);
    for (const KeyEvent& e : keys_) {
      if (e.pressed) keyboard.key_down(e.scan, e.word);
      else keyboard.key_up(e.scan);
    }
    keys_.clear();
  }

  // A key pressed (with the word it types, 0 for none) or released, as a PC keyboard's code.
  void key_event(uint8_t scan, KeyWord word, bool pressed) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.push_back({scan, word, pressed});
    if (scan < 128) held_[scan] = pressed;
    keys_ready_.notify_all();
  }

  // The word of the key just pressed, which brought it; a character key's word comes with
  // its text, right after the press.
  void type(KeyWord word) {
    const uint8_t scan = std::exchange(text_scan_, 0);
    key_event(scan ? scan : make_code(word), word, true);
  }

  // A press whose text did not come: the key's code alone.
  void flush_text_scan() {
    if (uint8_t scan = std::exchange(text_scan_, 0)) key_event(scan, 0, true);
  }

  static uint8_t shift_flags_for(uint16_t mod) {
    uint8_t flags = 0;
    if (mod & KMOD_RSHIFT) flags |= kShiftRight;
    if (mod & KMOD_LSHIFT) flags |= kShiftLeft;
    if (mod & KMOD_CTRL) flags |= kShiftCtrl;
    if (mod & KMOD_ALT) flags |= kShiftAlt;
    if (mod & KMOD_NUM) flags |= kShiftNumLock;
    if (mod & KMOD_CAPS) flags |= kShiftCapsLock;
    return flags;
  }

  void on_key_up(const SDL_Keysym& k) {
    flush_text_scan();
    set_shift_flags(k.mod);
    if (k.sym == hotkey_held_) {
      hotkey_held_ = SDLK_UNKNOWN;
      return;
    }
    const uint8_t scan = pc_scan_code(int(k.scancode));
    bool held;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held = scan != 0 && scan < 128 && held_[scan];
    }
    if (held) key_event(scan, 0, false);
  }

  void set_shift_flags(uint16_t mod) {
    std::lock_guard<std::mutex> lock(mutex_);
    shift_flags_ = shift_flags_for(mod);
  }

  // The pointer at window point (x, y): the screen pixel of the picture under it.
  void on_pointer(int x, int y) {
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    if (win_w <= 0 || win_h <= 0) return;
    const SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0) return;
    const ScreenSize size = mouse_screen_size(shown_.mode);
    const double ox = double(x) * out_w / win_w, oy = double(y) * out_h / win_h;
    std::lock_guard<std::mutex> lock(mutex_);
    pointer_screen_ = size;
    pointer_x_ = int(std::floor((ox - r.x) * size.width / r.w));
    pointer_y_ = int(std::floor((oy - r.y) * size.height / r.h));
    pointer_moved_ = true;
  }

  void on_button(uint8_t sdl_button, bool down) {
    const uint8_t bit = sdl_button == SDL_BUTTON_LEFT     ? kMouseLeft
                        : sdl_button == SDL_BUTTON_RIGHT  ? kMouseRight
                        : sdl_button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                          : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    buttons_ = uint8_t(down ? buttons_ | bit : buttons_ & ~bit);
  }

  // SDL's audio thread: the next samples of the speaker.
  static void audio_callback(void* self, Uint8* stream, int len) {
    static_cast<WindowFrontEnd*>(self)->player_->pull(reinterpret_cast<int16_t*>(stream),
                                                      size_t(len) / 2);
  }

  // On the window's thread, once the program has made a sound: SDL's audio, 16-bit mono,
  // fed from the speaker. A host without sound says so once, and the run goes on silent.
  void open_audio_if_sounded() {
    Speaker* speaker;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      speaker = speaker_;
    }
    if (!speaker || audio_tried_ || !speaker->has_sounded()) return;
    audio_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      say(stderr, "the speaker is not played: %s", SDL_GetError());
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = this;
    audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_device_ == 0) {
      say(stderr, "the speaker is not played: %s", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    player_ = std::make_unique<SpeakerPlayer>(*speaker, uint32_t(have.freq));
    SDL_PauseAudioDevice(audio_device_, 0);
  }

  void close_audio() {
    if (audio_device_ == 0) return;
    SDL_CloseAudioDevice(audio_device_);  // waits for the callback to return
    audio_device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The SDL thread: window, renderer, events, until told to stop.
  void run() {
    // The machine's own handlers keep SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#ifdef VGAKIT_HAVE_X11
    // Before SDL's video starts: SDL keeps the handler it finds and passes errors on to it,
    // and Xlib keeps an I/O error handler already set when SDL opens its connections.
    XSetErrorHandler(on_x_error);
    t_window = this;
    XSetIOErrorHandler(on_x_io_error);
#endif
    std::string error;
    if (!start_video(&error)) return fail(error, false);
    std::string title = std::string("vgakit: ") + program_invocation_short_name;
    int width = start_w_ ? start_w_ : kDefaultWidth;
    int height = start_h_ ? start_h_ : aspect_ ? kDefaultHeight : kDefaultWidth * 200 / 320;
    // Hidden until the renderer is made: a GL renderer replaces the window it is given with
    // a new one (and a failed attempt with another), so a window shown at once would appear
    // and vanish, and whoever found it (a window manager, a test) would hold a dead window.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) return fail(SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail(SDL_GetError());
    SDL_ShowWindow(window_);
    int wake_fd = -1;
#ifdef VGAKIT_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11 &&
        (wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) >= 0)
      x_display_ = info.info.x11.display;
#endif
    SDL_StartTextInput();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wake_fd_ = wake_fd;
      state_ = State::running;
    }
    state_changed_.notify_all();

    SDL_Event ev;
    bool dirty = false;
    DrawPacer pacer;
    while (true) {
      // Asleep until an event or a wake-up; a picture held back by the pacer waits only for
      // its turn. What the program's thread asked for is looked at on every wake-up, and
      // every kIdleWakeMs: without X, SDL's wake-up is a message to the window, lost with a
      // window destroyed by another client.
      int wait = dirty ? std::min(pacer.wait_ms(), kIdleWakeMs) : kIdleWakeMs;
      bool got = next_event(&ev, wait);
      wake_ups_.fetch_add(1, std::memory_order_relaxed);
      if (dirty && pacer.wait_ms() == 0) {
        auto start = DrawPacer::Clock::now();
        upload_and_draw();
        dirty = false;
        pacer.drawn(start, DrawPacer::Clock::now());
      }
      bool stop, new_frame, new_title;
      std::string title;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop = stop_;
        new_frame = take_frame();
        new_title = std::exchange(title_changed_, false);
        if (new_title) title = title_;
        if (new_title && legend_shown_) legend_lines_ = legend_lines(title_, legend_, false, 72);
      }
      // SDL and Xlib are called with the lock free: a thread held in the handler of a lost
      // connection must not hold what the program's thread waits for.
      if (new_title) set_window_title(title + " \u2014 F1: keys");
      if (new_title && legend_shown_) {
        make_legend_texture();
        draw();
      }
      if (stop) break;
      if (new_frame) {
        dirty = true;
        show_host_pointer();
        if (shot_asked_) save_screenshot();
      }
      open_audio_if_sounded();
      if (!got) continue;
      switch (ev.type) {
        case SDL_QUIT:
          request_quit();
          break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) request_quit();
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
              ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            draw();
          break;
        case SDL_KEYDOWN:
          on_key(ev.key.keysym, ev.key.repeat);
          break;
        case SDL_KEYUP:
          on_key_up(ev.key.keysym);
          break;
        case SDL_TEXTINPUT:
          on_text(ev.text.text);
          break;
        case SDL_MOUSEMOTION:
          on_pointer(ev.motion.x, ev.motion.y);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          on_pointer(ev.button.x, ev.button.y);
          on_button(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN);
          break;
        default:
          break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = State::stopped;
    }
    close_audio();
    if (texture_) SDL_DestroyTexture(texture_);
    if (legend_texture_) SDL_DestroyTexture(legend_texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    state_changed_.notify_all();
  }

  // `why` is copied before SDL goes: SDL_GetError's text lives in SDL's memory.
  void fail(std::string why, bool started = true) {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (started) SDL_Quit();
    std::lock_guard<std::mutex> lock(mutex_);
    start_error_ = std::move(why);
    state_ = State::failed;
    state_changed_.notify_all();
  }

  void request_quit() {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    keys_ready_.notify_all();
  }

  // Takes the frame the program handed over, if any, under the lock; true when there was one.
  bool take_frame() {
    wake_pending_ = false;
    if (!have_pending_) return false;
    std::swap(shown_, pending_);
    have_pending_ = false;
    have_shown_ = true;
    return true;
  }

  // The host's pointer is hidden over a fullscreen picture, and while the program's mouse
  // driver draws its own cursor (one pointer, not two).
  void show_host_pointer() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_ShowCursor(full || shown_.mouse_cursor ? SDL_DISABLE : SDL_ENABLE);
  }

  void upload_and_draw() {
    RgbImage img = render_rgb(shown_);
    if (!texture_ || img.width != texture_w_ || img.height != texture_h_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   img.width, img.height);
      texture_w_ = img.width, texture_h_ = img.height;
    }
    if (texture_) SDL_UpdateTexture(texture_, nullptr, img.rgb.data(), img.width * 3);
    draw();
  }

  // The picture scaled to fit the window, nearest neighbour, centred on black; 4:3 with the
  // aspect correction, else square pixels.
  void draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
      SDL_Rect dest = picture_rect();
      SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    }
    if (legend_shown_ && legend_texture_) draw_legend();
    SDL_RenderPresent(renderer_);
  }

  // Where the picture shown goes in the window.
  SDL_Rect picture_rect() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    bool text = shown_.mode == DisplayMode::text80x25;
    double shape_w = aspect_ ? 4.0 : text ? 640 : shown_.width;
    double shape_h = aspect_ ? 3.0 : text ? 400 : shown_.height;
    double scale = std::min(out_w / shape_w, out_h / shape_h);
    SDL_Rect dest;
    dest.w = int(shape_w * scale + 0.5), dest.h = int(shape_h * scale + 0.5);
    // Integer: the largest whole multiple of the mode's rows that fits (every row equally
    // high), the width from it; a window smaller than one multiple shows it as it fits.
    int rows = text ? 400 : shown_.height;
    if (integer_scale_ && rows > 0 && dest.h >= rows) {
      dest.h = dest.h / rows * rows;
      dest.w = int(dest.h * shape_w / shape_h + 0.5);
    }
    dest.x = (out_w - dest.w) / 2, dest.y = (out_h - dest.h) / 2;
    return dest;
  }

  void on_key(const SDL_Keysym& k, bool repeat) {
    flush_text_scan();
    set_shift_flags(k.mod);
    suppress_text_ = false;
    const uint8_t scan = pc_scan_code(int(k.scancode));
    KeyMods mods;
    mods.shift = k.mod & KMOD_SHIFT;
    mods.ctrl = k.mod & KMOD_CTRL;
    mods.alt = (k.mod & KMOD_ALT) && !(k.mod & KMOD_MODE);  // AltGr types characters
    // The front end's own keys; they never reach the program. A hotkey acts once however
    // long it is held, and its key stays the front end's until let go, Ctrl or Alt or not.
    if (repeat && k.sym == hotkey_held_) {
      suppress_text_ = true;
      return;
    }
    HostKey key;
    bool has_word = host_key_for(k.sym, k.mod & KMOD_NUM, &key);
    // Alt with either Enter is the fullscreen key.
    KeyWord word = mods.alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) ? 0x1C00
                   : has_word                                                ? bios_key(key, mods)
                                                                             : 0;
    std::optional<Hotkey> hotkey =
        k.sym == SDLK_PAUSE ? std::optional<Hotkey>(Hotkey::pause) : hotkey_for(word, false);
    if (hotkey) {
      on_hotkey(*hotkey);
      hotkey_held_ = k.sym;
      suppress_text_ = true;
      return;
    }
    text_scan_ = scan;
    if (has_word) {
      type(bios_key(key, mods));
      suppress_text_ = true;  // the keypad's / * - + also send text
      return;
    }
    // With Ctrl or Alt a character key is decided here (the text, if any, is ignored);
    // without, the text event brings the character as the keyboard layout makes it.
    if ((mods.ctrl || mods.alt) && k.sym >= 0x20 && k.sym <= 0x7E) {
      if (KeyWord word = bios_char_key(char(k.sym), mods)) type(word);
      suppress_text_ = true;
    }
    // A key that types nothing (a shift key, Ctrl+1) gives its code alone; one whose text
    // comes next gives it with its character.
    if (!(k.sym >= 0x20 && k.sym <= 0x7E) || mods.ctrl || mods.alt) flush_text_scan();
  }

  void set_window_title(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
#ifdef VGAKIT_HAVE_X11
    // SDL converts the title through the C library's locale, which a program that never set
    // one has as "C": beyond ASCII (the title's dashes and the × of the size) the UTF-8 name
    // the window manager shows is not set. It is set here as it is.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      Display* d = info.info.x11.display;
      XChangeProperty(d, info.info.x11.window, XInternAtom(d, "_NET_WM_NAME", False),
                      XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
      XFlush(d);
    }
#endif
  }

  // The legend's lines (title, the program's keys, the window's) as a texture of its own.
  void make_legend_texture() {
    if (legend_texture_) SDL_DestroyTexture(legend_texture_);
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines = legend_lines_;
    }
    LegendImage image = render_legend(lines);
    legend_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888,
                                        SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!legend_texture_) return;
    SDL_SetTextureBlendMode(legend_texture_, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(legend_texture_, nullptr, image.rgba.data(), image.width * 4);
    legend_w_ = image.width, legend_h_ = image.height;
  }

  // The legend over the middle of the window: at a whole multiple of its size that fits,
  // else shrunk to fit.
  void draw_legend() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    double scale = std::min(double(out_w) / legend_w_, double(out_h) / legend_h_);
    if (scale >= 1) scale = std::floor(scale);
    SDL_Rect dest;
    dest.w = int(legend_w_ * scale), dest.h = int(legend_h_ * scale);
    dest.x = (out_w - dest.w) / 2, dest.y = (out_h - dest.h) / 2;
    SDL_RenderCopy(renderer_, legend_texture_, nullptr, &dest);
  }

  void on_hotkey(Hotkey hotkey) {
    if (hotkey == Hotkey::legend) {
      legend_shown_ = !legend_shown_;
      if (legend_shown_) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          legend_lines_ = legend_lines(title_, legend_, false, 72);
        }
        make_legend_texture();
      }
      draw();
    } else if (hotkey == Hotkey::fullscreen) {
      bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      show_host_pointer();
    } else if (hotkey == Hotkey::screenshot) {
      save_screenshot();
    } else if (std::optional<MachineCommand> command = command_for(hotkey)) {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(*command);
      keys_ready_.notify_all();
    }
  }

  void on_text(const char* text) {
    if (suppress_text_) {
      suppress_text_ = false;
      return;
    }
    for (const char* p = text; *p; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c <= 0x7E) type(key_word_for_char(char(c)));
      // Characters beyond ASCII have no BIOS code: dropped.
    }
  }

  // Ctrl+F5: the screen as shown, as the PNG --record writes with the pixels' shape in a pHYs
  // chunk, or (--screenshot=scaled) at the size the window shows it. Asked for before the
  // program's first frame arrived, it is taken with that frame. A new file each time: the
  // first free PROGRAM-NNNN.png, never written through a link.
  void save_screenshot() {
    shot_asked_ = !have_shown_;
    if (shot_asked_) return;
    std::error_code ec;
    if (!shot_dir_.empty()) std::filesystem::create_directories(shot_dir_, ec);
    PngShape shape;
    shape.pixel_aspect = true;
    if (scaled_shots_) {
      SDL_Rect rect = picture_rect();
      shape.width = rect.w, shape.height = rect.h;
    }
    // The first free name; the PNG is written under a temporary one and put there whole.
    std::string path;
    bool ok = false;
    for (int n = 1; n < 10000 && !ok; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "-%04d.png", n);
      path = std::string(program_invocation_short_name) + name;
      if (!shot_dir_.empty()) path = (std::filesystem::path(shot_dir_) / path).string();
      if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        continue;
      ok = write_png(shown_, path, shape);
      if (!ok && errno != EEXIST) break;
    }
    if (ok)
      say(stderr, "screenshot saved to %s", util::escaped(path).c_str());
    else
      say(stderr, "cannot write the screenshot '%s': %s", util::escaped(path).c_str(),
          std::strerror(errno));
  }

  const bool aspect_;
  const bool integer_scale_;
  const int start_w_, start_h_;
  const bool scaled_shots_;
  const std::string shot_dir_;  // empty: the current directory
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable state_changed_, keys_ready_;
  State state_ = State::starting;
  bool stop_ = false;      // asked of the window's thread
  bool finished_ = false;  // the window's thread has ended
  bool display_lost_ = false;
  int wake_fd_ = -1;  // X: how the program's thread wakes the window's
  std::string start_error_;
  struct KeyEvent {
    uint8_t scan;
    KeyWord word;
    bool pressed;
  };
  std::deque<KeyEvent> keys_;
  bool held_[128] = {};        // the keys pressed to the program and not yet released
  uint8_t shift_flags_ = 0;
  int pointer_x_ = 0, pointer_y_ = 0;  // a screen pixel of the mode shown
  ScreenSize pointer_screen_{640, 400};  // that mode's screen, in pixels
  bool pointer_moved_ = false;
  uint8_t buttons_ = 0;
  Speaker* speaker_ = nullptr;  // --audio=auto: played once it sounds
  std::vector<MachineCommand> commands_;
  std::string title_;
  bool title_changed_ = false;
  LegendRows legend_;                     // under the lock
  std::vector<std::string> legend_lines_;  // under the lock
  // The SDL thread's own: whether F1 has the legend shown, and its texture.
  bool legend_shown_ = false;
  SDL_Texture* legend_texture_ = nullptr;
  int legend_w_ = 0, legend_h_ = 0;
  bool quit_ = false;
  Frame pending_;
  bool have_pending_ = false, wake_pending_ = false;
  std::atomic<uint64_t> wake_ups_{0};  // the SDL thread's, counted by it

  // The SDL thread's own.
#ifdef VGAKIT_HAVE_X11
  Display* x_display_ = nullptr;  // SDL's connection, waited on with the wake-up descriptor
#endif
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  Frame shown_;
  bool have_shown_ = false;
  bool shot_asked_ = false;  // Ctrl+F5 came before the first frame
  bool suppress_text_ = false;
  SDL_Keycode hotkey_held_ = SDLK_UNKNOWN;
  uint8_t text_scan_ = 0;  // the key pressed whose text is still to come
  bool audio_tried_ = false;
  SDL_AudioDeviceID audio_device_ = 0;
  std::unique_ptr<SpeakerPlayer> player_;
};

#ifdef VGAKIT_HAVE_X11
void lose_display(WindowFrontEnd* window) { window->lose_display(); }
#endif

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end(const MachineOptions& options, std::string* error) {
  auto fe = std::make_unique<WindowFrontEnd>(options);
  if (!fe->start(error)) return nullptr;
  return fe;
}

}  // namespace host
