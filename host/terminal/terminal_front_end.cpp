#include "host/terminal/terminal_front_end.h"
#include "host/terminal/terminal_text.h"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/draw_pacer.h"
#include "host/emergency.h"
#include "host/front_end_thread.h"
#include "host/host_keys.h"
#include "host/hotkeys.h"
#include "host/legend.h"
#include "host/screenshot.h"
#include "host/terminal/terminal_keys.h"

extern char** environ;

namespace host {

using namespace ::machine;

namespace {


// How long the rest of an escape sequence may take to arrive before a lone Esc is the key.
constexpr int kEscapeWaitMs = 40;

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    data += n, size -= size_t(n);
  }
  return true;
}

// What the terminal looked like before, for the restore (which may also run in a signal
// handler, on any thread at any time).
struct SavedTerminal {
  std::atomic<int> fd{-1};
  termios mode{};
  termios raw{};  // the front end's own mode
  // Given back to the shell for a while (the run suspended, or continued in the background):
  // nothing is drawn, and the restore has nothing left to undo on the terminal.
  std::atomic<bool> released{false};
  std::atomic<bool> redraw{false};  // the drawing thread draws the whole screen anew
  // Standard error on the same terminal would be written over the picture and lost with the
  // alternate screen: while the terminal is drawn on, a file stands in for it.
  int stderr_fd = -1;  // the terminal's standard error, moved aside
  int held_fd = -1;    // what was written to standard error meanwhile
};
SavedTerminal g_saved;

// Attributes off, cursor shown, the mouse's reports off, alternate screen left; a CAN and ST
// first end any sixel image that was cut off in the middle. The title pushed on entering is
// popped.
constexpr char kRestoreSequence[] =
    "\x18\x1b\\\x1b[0m\x1b[?25h\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1049l"
    "\x1b[23;2t";
// The title pushed, alternate screen, cursor hidden, screen cleared; the mouse reported on
// every press, release and move, in the SGR encoding. A terminal takes the last of the
// tracking modes it knows (any motion 1003, motion with a button held 1002, presses and
// releases 1000); one without SGR's (1006) reports in X10's bytes.
constexpr char kEnterSequence[] =
    "\x1b[22;2t\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";

// SIGWINCH and a resume wake the drawing thread through its pipe.
std::atomic<int> g_winch_fd{-1};
void wake_drawer() {
  int fd = g_winch_fd.load();
  if (fd >= 0) (void)!write(fd, "w", 1);
}

// The terminal back as it was found, for now. Only async-signal-safe calls.
void release_terminal() {
  int fd = g_saved.fd.load();
  if (fd < 0 || g_saved.released.exchange(true)) return;
  write_all(fd, kRestoreSequence, sizeof kRestoreSequence - 1);
  tcsetattr(fd, TCSANOW, &g_saved.mode);
}

// Raw mode and the alternate screen again, and the picture drawn anew; not while the run
// is in the background (the terminal is the shell's then, and taking it would stop the run
// with SIGTTOU). Only async-signal-safe calls.
void take_terminal_back() {
  int fd = g_saved.fd.load();
  if (fd < 0 || tcgetpgrp(fd) != getpgrp()) return;
  g_saved.released = false;
  tcsetattr(fd, TCSANOW, &g_saved.raw);
  write_all(fd, kEnterSequence, sizeof kEnterSequence - 1);
  g_saved.redraw = true;
  wake_drawer();  // the title too: pushed back with the enter sequence
}

// SIGTSTP (Ctrl+Z, or sent): the terminal back to the shell, then the process stops as the
// signal's default action stops it; once continued, the terminal is taken back.
void on_suspend(int);
void install_suspend_handler(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, old);
}
void on_suspend(int sig) {
  int saved_errno = errno;
  release_terminal();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // stopped here until SIGCONT
  install_suspend_handler(sig, on_suspend, nullptr);
  take_terminal_back();
  errno = saved_errno;
}
// SIGCONT also after a SIGSTOP, which cannot be caught: the shell may have set its own mode.
void on_continue(int) {
  int saved_errno = errno;
  take_terminal_back();
  errno = saved_errno;
}

// Only async-signal-safe calls.
void restore_terminal() {
  int fd = g_saved.fd.exchange(-1);
  if (fd < 0) return;
  if (!g_saved.released.exchange(true)) {
    write_all(fd, kRestoreSequence, sizeof kRestoreSequence - 1);
    tcsetattr(fd, TCSANOW, &g_saved.mode);
  }
  if (g_saved.stderr_fd < 0) return;
  dup2(g_saved.stderr_fd, STDERR_FILENO);
  close(g_saved.stderr_fd);
  g_saved.stderr_fd = -1;
  // Then what was held back, now on the main screen.
  char buf[4096];
  ssize_t n;
  lseek(g_saved.held_fd, 0, SEEK_SET);
  while ((n = read(g_saved.held_fd, buf, sizeof buf)) > 0)
    write_all(STDERR_FILENO, buf, size_t(n));
  close(g_saved.held_fd);
  g_saved.held_fd = -1;
}

// Moves standard error aside when it is the terminal `fd`, the controlling one (which
// /dev/tty names without its own device number).
void hold_stderr(int fd) {
  pid_t session = tcgetsid(fd);
  if (session < 0 || tcgetsid(STDERR_FILENO) != session) return;
  int held = memfd_create("vgakit-stderr", MFD_CLOEXEC);
  if (held < 0) return;
  g_saved.stderr_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (g_saved.stderr_fd < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (g_saved.stderr_fd >= 0) close(g_saved.stderr_fd);
    g_saved.stderr_fd = -1;
    close(held);
    return;
  }
  g_saved.held_fd = held;
}

void on_winch(int) {
  int saved_errno = errno;
  wake_drawer();
  errno = saved_errno;
}

class TerminalFrontEnd : public FrontEnd {
 public:
  // `owns_fd`: the front end closes `fd` when it goes.
  TerminalFrontEnd(int fd, bool owns_fd, bool aspect, InputClock input_clock = nullptr)
      : fd_(fd), owns_fd_(owns_fd), aspect_(aspect), input_clock_(std::move(input_clock)) {}
  ~TerminalFrontEnd() override {
    restore();
    if (owns_fd_) close(fd_);
  }

  bool start(std::string* error) {
    if (!isatty(fd_)) {
      *error = "the terminal front end needs a terminal";
      return false;
    }
    if (tcgetattr(fd_, &g_saved.mode) != 0) {
      *error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
      return false;
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      *error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    wake_read_ = pipe_fds[0], wake_write_ = pipe_fds[1];

    // Raw, but Ctrl+C and Ctrl+Z stay the terminal's signals (SIGINT, SIGTSTP), so that they
    // act even while the program is busy or blocked and never reads a key. Ctrl+\ is a key;
    // a signal does not flush output (that would cut a picture in the middle).
    termios raw = g_saved.mode;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG | NOFLSH;
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VINTR] = 0x03;
    raw.c_cc[VSUSP] = 0x1A;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    g_saved.raw = raw;
    g_saved.released = false;
    g_saved.redraw = false;
    hold_stderr(fd_);
    g_saved.fd = fd_;
    // The platform calls it on a crash or a forced end; exit() from anywhere calls it too.
    set_emergency_restore(restore_terminal);
    static bool atexit_registered = false;
    if (!atexit_registered) {
      atexit_registered = true;
      std::atexit(restore_terminal);
    }
    tcsetattr(fd_, TCSANOW, &raw);
    write_all(fd_, kEnterSequence, sizeof kEnterSequence - 1);

    g_winch_fd = wake_write_;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &previous_winch_);
    install_suspend_handler(SIGTSTP, on_suspend, &previous_tstp_);
    install_suspend_handler(SIGCONT, on_continue, &previous_cont_);

    term_info_ = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    // One drawing thread in all: chafa's own workers would take cores from the program.
    chafa_set_n_threads(1);
    drawer_ = start_front_end_thread([this] { draw_loop(); });
    started_ = true;
    return true;
  }

  void present(const Frame& frame) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = frame;
      have_pending_ = true;
    }
    (void)!write(wake_write_, "f", 1);
  }

  void pump(Keyboard& keyboard) override { read_keys(keyboard, 0); }

  void wait(Keyboard& keyboard, double seconds) override {
    int ms = int(seconds * 1000.0 + 0.999);
    if (ms < 0) ms = 0;
    read_keys(keyboard, ms);
  }

  // The mouse's reports since the last call, as the screen pixel under the cell and the
  // buttons. A button pressed and let go within one read is let go at the next call, so
  // that a program looking at the buttons between two calls sees the click.
  void pump_mouse(Mouse& mouse) override {
    ScreenCells cells;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cells = cells_;
    }
    int pressed_now = 0;
    size_t used = 0;
    for (; used < mouse_reports_.size(); ++used) {
      const MouseReport& r = mouse_reports_[used];
      if (r.released & pressed_now) break;
      ScreenPixel at = screen_pixel_at(cells, r.col, r.row);
      if (!have_pointer_ || !(at == pointer_))
        mouse.move_to(at.x, at.y, ScreenSize{cells.width, cells.height});
      have_pointer_ = true;
      pointer_ = at;
      buttons_ = (buttons_ | r.pressed) & ~r.released;
      pressed_now |= r.pressed;
      mouse.set_buttons(uint8_t(buttons_));
    }
    mouse_reports_.erase(mouse_reports_.begin(), mouse_reports_.begin() + long(used));
  }

  bool quit_requested() const override { return quit_; }

  uint64_t thread_wake_ups() const override { return wake_ups_.load(std::memory_order_relaxed); }

  std::vector<MachineCommand> take_commands() override { return std::exchange(commands_, {}); }

  // Written by the drawing thread, as the terminal's title.
  void set_title(const std::string& title) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      title_ = title;
      title_changed_ = true;
    }
    (void)!write(wake_write_, "t", 1);
  }

  // Drawn over the picture while F1 has it shown.
  void set_legend(const LegendRows& legend) override {
    std::lock_guard<std::mutex> lock(mutex_);
    legend_ = legend;
  }

  void restore() override {
    if (!started_) return;
    started_ = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    (void)!write(wake_write_, "q", 1);
    drawer_.join();
    sigaction(SIGWINCH, &previous_winch_, nullptr);
    sigaction(SIGTSTP, &previous_tstp_, nullptr);
    sigaction(SIGCONT, &previous_cont_, nullptr);
    g_winch_fd = -1;
    set_emergency_restore(nullptr);
    restore_terminal();
    if (canvas_) chafa_canvas_unref(canvas_);
    if (term_info_) chafa_term_info_unref(term_info_);
    canvas_ = nullptr, term_info_ = nullptr;
    close(wake_read_);
    close(wake_write_);
  }

 private:
  std::chrono::steady_clock::time_point input_now() const {
    return input_clock_ ? input_clock_() : std::chrono::steady_clock::now();
  }

  // Reads what the terminal has, waiting up to `ms` for it, presses the keys and lets go of
  // those whose repeats stopped (HeldKeys). Half a sequence stays for its rest until
  // kEscapeWaitMs after it came, then counts as what arrived; meanwhile no call waits past
  // that time, nor past the next key's release, so none holds up the program.
  void read_keys(Keyboard& keyboard, int ms) {
    size_t waiting = input_.size();
    auto until = [&](std::chrono::steady_clock::time_point due) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(due - input_now()).count();
      ms = int(std::clamp<decltype(left)>(left, 0, ms));
    };
    if (waiting > 0) until(half_due_);
    if (std::optional<HeldKeys::Clock::time_point> release = held_.next_release()) until(*release);
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, ms);
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      quit_ = true;  // the terminal went away
      return;
    }
    if (ready > 0) {
      char buf[256];
      ssize_t n;
      while ((n = read(fd_, buf, sizeof buf)) > 0) input_.append(buf, size_t(n));
    }
    take_input(keyboard, waiting);
    // Then the keys whose repeats stopped: a repeat read just now holds its key on.
    std::vector<uint8_t> released = held_.release_due(input_now());
    if (released.empty()) return;
    keyboard.set_shift_flags(held_.shift_flags());
    for (uint8_t scan : released) keyboard.key_up(scan);
  }

  // The keys and the mouse's reports in what was read; `waiting`: the bytes of half a
  // sequence there were before.
  void take_input(Keyboard& keyboard, size_t waiting) {
    if (input_.empty()) return;
    size_t arrived = input_.size();
    DecodedKeys keys = decode_terminal_keys(input_, false);
    if (!input_.empty()) {
      if (arrived - input_.size() >= waiting) {
        half_due_ = input_now() + std::chrono::milliseconds(kEscapeWaitMs);  // a new half
      } else if (input_now() >= half_due_) {
        DecodedKeys rest = decode_terminal_keys(input_, true);
        keys.words.insert(keys.words.end(), rest.words.begin(), rest.words.end());
        keys.interrupt = keys.interrupt || rest.interrupt;
      }
    }
    if (keys.interrupt) quit_ = true;
    mouse_reports_.insert(mouse_reports_.end(), keys.mouse.begin(), keys.mouse.end());
    for (KeyWord w : keys.words) {
      std::optional<Hotkey> hotkey = hotkey_for(w, true);
      std::optional<MachineCommand> command = hotkey ? command_for(*hotkey) : std::nullopt;
      if (hotkey == Hotkey::legend) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          legend_shown_ = !legend_shown_;
          legend_changed_ = true;
        }
        (void)!write(wake_write_, "l", 1);
        continue;
      }
      if (command) {
        commands_.push_back(*command);
        continue;
      }
      KeyOrigin origin = key_origin(w);
      uint8_t scan = origin.scan ? origin.scan : make_code(w);
      uint8_t flags = uint8_t((origin.mods.shift ? kShiftLeft : 0) |
                              (origin.mods.ctrl ? kShiftCtrl : 0) | (origin.mods.alt ? kShiftAlt : 0));
      held_.press(scan, flags, input_now());
      keyboard.set_shift_flags(held_.shift_flags());
      keyboard.key_down(scan, w);
    }
  }

  void draw_loop() {
    uint64_t drawn_cols = 0, drawn_rows = 0;
    DisplayMode drawn_mode = DisplayMode::text80x25;  // a first picture is a resize anyway
    bool have_frame = false, dirty = false;
    Frame frame;
    DrawPacer pacer;
    while (true) {
      // Asleep until a frame, a resize, the terminal taken back or the stop; a picture held
      // back by the pacer waits only for its turn, one for a released terminal until then.
      pollfd p{wake_read_, POLLIN, 0};
      if (poll(&p, 1, dirty && !g_saved.released ? pacer.wait_ms() : -1) < 0 && errno != EINTR)
        break;
      wake_ups_.fetch_add(1, std::memory_order_relaxed);
      char buf[64];
      while (read(wake_read_, buf, sizeof buf) > 0) {
      }
      bool redraw = g_saved.redraw.exchange(false);  // the title with the picture
      bool legend_shown = false;
      std::string title;
      LegendRows legend;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        if (redraw) title_changed_ = true;
        // The legend shown or taken away: the whole picture again, under it or without it.
        if (std::exchange(legend_changed_, false)) redraw = true;
        legend_shown = legend_shown_;
        // A new title is a new first line of a legend shown.
        if (legend_shown && title_changed_) dirty = have_frame;
        if (legend_shown) title = title_, legend = legend_;
        if (have_pending_) {
          std::swap(frame, pending_);
          have_pending_ = false;
          have_frame = dirty = true;
        }
        if (title_changed_ && !g_saved.released) {
          // OSC 2; control characters would end it early.
          std::string osc = "\x1b]2;";
          for (char c : title_) osc += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
          osc += " \u2014 F1: keys\x07";
          write_all(fd_, osc.data(), osc.size());
          title_changed_ = false;
        }
      }
      winsize ws{};
      if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        ws.ws_col = 80, ws.ws_row = 24;
      bool resized = ws.ws_col != drawn_cols || ws.ws_row != drawn_rows;
      if (redraw) resized = true;
      dirty = have_frame && (dirty || resized);
      if (!dirty || g_saved.released || pacer.wait_ms() > 0) continue;
      auto start = DrawPacer::Clock::now();
      drawn_cols = ws.ws_col, drawn_rows = ws.ws_row;
      std::string out;
      if (resized || frame.mode != drawn_mode) out += "\x1b[0m\x1b[2J";
      drawn_mode = frame.mode;
      if (frame.mode == DisplayMode::text80x25)
        draw_text(frame, ws, &out);
      else
        draw_pixels(frame, ws, &out);
      if (legend_shown) draw_legend(legend_lines(title, legend, true, ws.ws_col - 4u), ws, &out);
      dirty = false;
      if (!write_all(fd_, out.data(), out.size())) break;
      pacer.drawn(start, DrawPacer::Clock::now());
    }
  }

  // The legend over the picture: a box of light text on black from the top-left corner, as
  // much of it as the terminal has rows for.
  void draw_legend(const std::vector<std::string>& lines, const winsize& ws, std::string* out) {
    size_t columns = 0;
    for (const std::string& line : lines) columns = std::max(columns, line.size());
    columns = std::min<size_t>(columns + 2, ws.ws_col);
    const size_t rows = std::min<size_t>(lines.size() + 2, ws.ws_row);
    *out += "\x1b[0;97;40m";
    for (size_t row = 0; row < rows; ++row) {
      std::string text = row == 0 || row > lines.size() ? "" : " " + lines[row - 1];
      text.resize(columns, ' ');
      *out += "\x1b[" + std::to_string(row + 1) + ";1H" + text;
    }
    *out += "\x1b[0m";
  }

  // Text mode as text: the 80 x 25 cells clipped to the terminal and centred in it.
  void draw_text(const Frame& frame, const winsize& ws, std::string* out) {
    int rows = ws.ws_row < 25 ? ws.ws_row : 25, cols = ws.ws_col < 80 ? ws.ws_col : 80;
    int left = (ws.ws_col - cols) / 2, top = (ws.ws_row - rows) / 2;
    ScreenSize size = mouse_screen_size(frame.mode);
    placed({left, top, cols, rows, cols * size.width / 80, rows * size.height / 25});
    append_text_screen(frame, rows, cols, left, top, out);
  }

  // Where the screen is now drawn, for the mouse's reports.
  void placed(const ScreenCells& cells) {
    std::lock_guard<std::mutex> lock(mutex_);
    cells_ = cells;
  }

  // The graphics modes through chafa, scaled to fit (4:3 unless the aspect correction is
  // off) and centred.
  void draw_pixels(const Frame& frame, const winsize& ws, std::string* out) {
    RgbImage img = render_rgb(frame);
    int cell_w = 10, cell_h = 20;  // when the terminal does not say
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      cell_w = ws.ws_xpixel / ws.ws_col;
      cell_h = ws.ws_ypixel / ws.ws_row;
      if (cell_w < 1 || cell_h < 1) cell_w = 10, cell_h = 20;
    }
    int shown_h = aspect_ ? img.width * 3 / 4 : img.height;
    int cols = ws.ws_col, rows = ws.ws_row;
    chafa_calc_canvas_geometry(img.width, shown_h, &cols, &rows, float(cell_w) / float(cell_h),
                               TRUE, FALSE);
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
    if (!canvas_ || cols != canvas_cols_ || rows != canvas_rows_) {
      if (canvas_) chafa_canvas_unref(canvas_);
      canvas_ = make_canvas(cols, rows, cell_w, cell_h);
      canvas_cols_ = cols, canvas_rows_ = rows;
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, img.rgb.data(), img.width,
                                 img.height, img.width * 3);
    GString* printed = chafa_canvas_print(canvas_, term_info_);
    int left = (ws.ws_col - cols) / 2, top = (ws.ws_row - rows) / 2;
    ScreenSize size = mouse_screen_size(frame.mode);
    placed({left, top, cols, rows, size.width, size.height});
    *out += "\x1b[?25l";
    if (pixel_mode_ == CHAFA_PIXEL_MODE_SYMBOLS) {
      // One row of cells per line: place each so the picture stays centred.
      const char* s = printed->str;
      for (int row = 0; row < rows && *s; ++row) {
        const char* nl = std::strchr(s, '\n');
        size_t len = nl ? size_t(nl - s) : std::strlen(s);
        *out += "\x1b[" + std::to_string(top + row + 1) + ";" + std::to_string(left + 1) + "H";
        out->append(s, len);
        s = nl ? nl + 1 : s + len;
      }
    } else {
      *out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
      out->append(printed->str, printed->len);
    }
    *out += "\x1b[0m";
    g_string_free(printed, TRUE);
  }

  ChafaCanvas* make_canvas(int cols, int rows, int cell_w, int cell_h) {
    ChafaCanvasMode mode = CHAFA_CANVAS_MODE_FGBG;
    if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
      mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
      mode = CHAFA_CANVAS_MODE_INDEXED_240;
    else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
      mode = CHAFA_CANVAS_MODE_INDEXED_16;
    // Kitty images are left out: chafa sends them as RGBA at the canvas's full pixel size,
    // megabytes of base64 a frame, too slow for a live screen; such terminals get symbols.
    pixel_mode_ = CHAFA_PIXEL_MODE_SYMBOLS;
    if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_SIXELS))
      pixel_mode_ = CHAFA_PIXEL_MODE_SIXELS;

    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK |
                                                          CHAFA_SYMBOL_TAG_BORDER |
                                                          CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_WIDE);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cols, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
    chafa_canvas_config_set_canvas_mode(config, mode);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode_);
    chafa_canvas_config_set_symbol_map(config, symbols);
    // Seventy pictures a second: chafa's quicker search, which still finds the flat areas
    // and sharp edges these screens are made of.
    chafa_canvas_config_set_work_factor(config, 0.1f);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return canvas;
  }

  int fd_;
  bool owns_fd_;
  bool aspect_;
  InputClock input_clock_;  // null: the host's steady clock
  bool started_ = false;
  std::atomic<bool> quit_{false};
  std::string input_;  // bytes read and not yet keys: half a sequence
  std::vector<MachineCommand> commands_;  // the program's thread's own
  HeldKeys held_;      // and the keys pressed, until their repeats stop
  std::vector<MouseReport> mouse_reports_;  // and the mouse's, not yet given to the mouse
  bool have_pointer_ = false;
  ScreenPixel pointer_;  // where the pointer was last given
  int buttons_ = 0;      // the buttons held
  std::chrono::steady_clock::time_point half_due_;  // when that half counts as it is
  int wake_read_ = -1, wake_write_ = -1;
  struct sigaction previous_winch_{}, previous_tstp_{}, previous_cont_{};

  std::mutex mutex_;
  ScreenCells cells_;  // where the drawing thread drew the screen last
  Frame pending_;
  bool have_pending_ = false;
  bool stop_ = false;
  std::string title_;
  bool title_changed_ = false;
  LegendRows legend_;
  bool legend_shown_ = false, legend_changed_ = false;  // F1
  std::thread drawer_;
  std::atomic<uint64_t> wake_ups_{0};  // the drawing thread's, counted by it

  // The drawing thread's own.
  ChafaTermInfo* term_info_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  int canvas_cols_ = 0, canvas_rows_ = 0;
  ChafaPixelMode pixel_mode_ = CHAFA_PIXEL_MODE_SYMBOLS;
};

}  // namespace

std::unique_ptr<FrontEnd> make_terminal_front_end_on(int fd, const MachineOptions& options,
                                                     std::string* error, InputClock input_clock) {
  auto fe = std::make_unique<TerminalFrontEnd>(fd, false, options.aspect, std::move(input_clock));
  if (!fe->start(error)) return nullptr;
  return fe;
}

std::unique_ptr<FrontEnd> make_terminal_front_end(const MachineOptions& options,
                                                  std::string* error) {
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::string("the terminal front end cannot open the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  auto fe = std::make_unique<TerminalFrontEnd>(fd, true, options.aspect);
  if (!fe->start(error)) return nullptr;  // the destructor closes fd
  return fe;
}

}  // namespace host
