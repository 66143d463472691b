// The window front end under Xvfb: what it shows, the keys it passes on, its hotkeys,
// closing, and its threads asleep while the program waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "tests/frontends/host_session.h"
#include "tests/frontends/x11_close.h"
#include "tests/support/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/tone.h"

namespace {

using frontend_tests::Child;
using frontend_tests::shell;
using frontend_tests::wait_until;
using testing_support::PngImage;

// One Xvfb for the suite, on a display number it picks itself. It must not reset when its
// last client leaves: a reset drops the connections that arrive meanwhile, so a program
// starting while an xdotool poll disconnects would find no display server.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1), dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  // Gone, and reaped, when this returns.
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// How long to wait for the program or the display server: long, since a loaded host with the
// sanitizers and a software renderer can take seconds to open a window; a wait that succeeds
// ends at once.
constexpr double kPatience = 30;

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef VGAKIT_HAVE_WINDOW
    if (frontend_tests::have_tool("Xvfb") && frontend_tests::have_tool("xdotool") &&
        frontend_tests::have_tool("import"))
      server_ = new XServer();
#endif
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
#ifndef VGAKIT_HAVE_WINDOW
    GTEST_SKIP() << "the window front end was not built";
#endif
    if (!server_) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is missing";
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    dir_ = testing_support::make_temp_dir();
  }

  std::unique_ptr<Child> start(const std::vector<std::string>& extra = {},
                               const std::string& program = "frontend_probe",
                               const std::vector<std::string>& more_env = {}) {
    std::vector<std::string> argv = {std::string(VGAKIT_BIN_DIR) + "/" + program,
                                     "--display=window"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Under the sanitizers: SDL's libraries (D-Bus, the GL driver it unloads) leave
    // allocations behind that are not ours to free.
    std::vector<std::string> env = {"DISPLAY=" + display(), "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return std::make_unique<Child>(argv, env, dir_,
                                   dir_ + "/out.txt", dir_ + "/err.txt");
  }

  std::string x(const std::string& command) {
    return shell("DISPLAY=" + display() + " " + command + " 2>/dev/null");
  }

  // The program's window, once it is mapped.
  std::string find_window(pid_t pid) {
    std::string id;
    wait_until(
        [&] {
          std::istringstream in(
              x("xdotool search --onlyvisible --pid " + std::to_string(pid)));
          return bool(in >> id);
        },
        kPatience);
    return id;
  }

  // `on`: a display of the test's own, else the suite's.
  PngImage grab(const std::string& window, const std::string& on = "") {
    std::string path = dir_ + "/grab.png";
    std::filesystem::remove(path);
    shell("DISPLAY=" + (on.empty() ? display() : on) + " import -window " + window +
          " -depth 8 PNG24:" + path + " 2>/dev/null");  // always 8-bit RGB
    return testing_support::read_png(path);
  }

  // The RGB colour at (x, y) of a grab.
  static std::array<int, 3> at(const PngImage& img, int px, int py) {
    if (px < 0 || py < 0 || px >= img.width || py >= img.height) return {-1, -1, -1};
    size_t i = size_t(py) * size_t(img.width) + size_t(px);
    if (img.indexed) {
      if (size_t(img.pixels[i]) * 3 + 2 >= img.palette.size()) return {-1, -1, -1};
      const uint8_t* p = &img.palette[img.pixels[i] * 3];
      return {p[0], p[1], p[2]};
    }
    if (i * 3 + 2 >= img.pixels.size()) return {-1, -1, -1};
    return {img.pixels[i * 3], img.pixels[i * 3 + 1], img.pixels[i * 3 + 2]};
  }

  // The first screenshot the program said it saved, made absolute; empty if none comes.
  static constexpr const char* kSaved = "screenshot saved to ";
  std::string saved_path() {
    std::string path;
    wait_until(
        [&] {
          std::string e = err();
          size_t at = e.find(kSaved), end = e.find('\n', at);
          if (at == std::string::npos || end == std::string::npos) return false;
          at += std::string(kSaved).size();
          path = e.substr(at, end - at);
          return true;
        },
        kPatience);
    if (!path.empty() && path[0] != '/') path = dir_ + "/" + path;
    return path;
  }

  std::string out() { return frontend_tests::read_text(dir_ + "/out.txt"); }
  std::string err() { return frontend_tests::read_text(dir_ + "/err.txt"); }
  const std::string& display() const { return server_->display(); }

  static XServer* server_;
  std::string dir_;
};

XServer* WindowTest::server_ = nullptr;

using Rgb = std::array<int, 3>;
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

TEST_F(WindowTest, ShowsTheScreenScaledTo4By3AndKeysAdvanceIt) {
  auto child = start();
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();

  // 320 x 200 shown as 4:3 in the default 960 x 720 window: each quadrant 480 x 360.
  struct Spot {
    int x, y;
    Rgb colour;
  };
  const Spot quadrants[] = {
      {240, 180, kRed}, {720, 180, kGreen}, {240, 540, kBlue}, {720, 540, kWhite},
      // Both sides of the quadrant edges: column 160 starts at 480, row 100 at 360.
      {479, 359, kRed}, {480, 359, kGreen}, {479, 360, kBlue}, {480, 360, kWhite},
      {0, 0, kRed}, {959, 719, kWhite}};
  PngImage img;
  ASSERT_TRUE(wait_until(
      [&] {
        img = grab(window);
        if (!img.ok || img.width != 960 || img.height != 720) return false;
        for (int i = 0; i < 4; ++i)
          if (at(img, quadrants[i].x, quadrants[i].y) != quadrants[i].colour) return false;
        return true;
      },
      kPatience))
      << "grab " << img.width << "x" << img.height;
  for (const Spot& s : quadrants) EXPECT_EQ(at(img, s.x, s.y), s.colour) << s.x << "," << s.y;

  // A key ends the picture: text mode, white-grey text on black at the top left.
  x("xdotool windowfocus --sync " + window + " key space");
  ASSERT_TRUE(wait_until(
      [&] {
        img = grab(window);
        return img.ok && at(img, 240, 180) == kBlack;
      },
      kPatience));
  int lit = 0;
  for (int py = 0; py < 40; ++py)
    for (int px = 0; px < 120; ++px) lit += at(img, px, py) == Rgb{170, 170, 170};
  EXPECT_GT(lit, 50) << "the word 'ready' in light grey";
  EXPECT_EQ(at(img, 700, 500), kBlack);
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3);
  EXPECT_EQ(out(), "ready\r\nkey 113\r\n");
}

// Keys as xdotool types them, and what getch returns for each (the BIOS codes of the key
// with its shift keys; 0 and the scan code for a key without ASCII).
TEST_F(WindowTest, KeysReachTheProgramWithTheBiosCodes) {
  struct Case {
    const char* key;
    const char* codes;
  };
  const Case cases[] = {
      {"a", "97"},           {"shift+a", "65"},        {"ctrl+a", "1"},
      {"shift+1", "33"},     {"ctrl+bracketleft", "27"}, {"alt+x", "0 45"},
      {"alt+1", "0 120"},    {"Return", "13"},          {"ctrl+Return", "10"},
      {"Escape", "27"},      {"BackSpace", "8"},        {"Tab", "9"},
      {"shift+Tab", "0 15"}, {"F2", "0 60"},            {"shift+F1", "0 84"},
      {"ctrl+F1", "0 94"},   {"alt+F1", "0 104"},       {"F12", "0 134"},
      {"Up", "0 72"},        {"ctrl+Left", "0 115"},    {"Delete", "0 83"},
      {"KP_Add", "43"},      {"space", "32"},
  };
  auto child = start();
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window + " key space");
  ASSERT_TRUE(wait_until([&] { return out() == "ready\r\n"; }, kPatience)) << out();
  std::string expected = "ready\r\n";
  for (const Case& c : cases) {
    x(std::string("xdotool key ") + c.key);
    expected += std::string("key ") + c.codes + "\r\n";
    // One at a time, so a missing or extra code is pinned to its key.
    EXPECT_TRUE(wait_until([&] { return out() == expected; }, kPatience))
        << c.key << ": got\n" << out();
    if (out() != expected) break;
  }
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3);
}

TEST_F(WindowTest, HotkeysSaveAScreenshotAndToggleFullscreenWithoutReachingTheProgram) {
  auto child = start({"--record=shots"});
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window);
  // The picture is up, so the screenshot shows it.
  ASSERT_TRUE(wait_until([&] { return at(grab(window), 240, 180) == kRed; }, kPatience));

  // Held down until the server repeats it, and let go Ctrl first: one screenshot, and
  // neither the repeats nor the F5 that repeats on its own reach the program.
  frontend_tests::KeyPresses f5(display(), window, "F5");
  x("xdotool keydown ctrl+F5");
  EXPECT_TRUE(f5.wait_for(3, kPatience)) << "F5 pressed, then twice repeated";
  x("xdotool keyup ctrl");
  EXPECT_TRUE(f5.wait_for(5, kPatience)) << "F5 repeated twice more without Ctrl";
  x("xdotool keyup F5");
  std::string path = saved_path();
  ASSERT_FALSE(path.empty()) << err();
  EXPECT_EQ(path, dir_ + "/shots/frontend_probe-0001.png");
  PngImage shot = testing_support::read_png(path);
  ASSERT_TRUE(shot.ok) << path;
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.height, 200);
  EXPECT_NEAR(shot.pixel_aspect, 5.0 / 6.0, 1e-9);
  EXPECT_EQ(at(shot, 0, 0), kRed);
  EXPECT_EQ(at(shot, 319, 199), kWhite);

  // Fullscreen is the window manager's to grant; without one the window stays as it is.
  bool wm = frontend_tests::window_manager_running(display());
  x("xdotool key alt+Return");
  if (wm) {
    EXPECT_TRUE(wait_until([&] { return grab(window).width == 1280; }, kPatience))
        << "fullscreen on a 1280 x 1024 screen";
  }
  x("xdotool key alt+Return");
  EXPECT_TRUE(wait_until([&] { return grab(window).width == 960; }, kPatience));

  // Neither hotkey reached the program: the first key it sees ends the picture. Once it
  // has, every event before it is handled: the repeats saved nothing more.
  x("xdotool key space");
  ASSERT_TRUE(wait_until([&] { return out() == "ready\r\n"; }, kPatience)) << out();
  const std::string e = err();
  size_t shots = 0;
  for (size_t at = e.find(kSaved); at != std::string::npos; at = e.find(kSaved, at + 1)) ++shots;
  EXPECT_EQ(shots, 1u) << e;
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3);
  EXPECT_EQ(out(), "ready\r\nkey 113\r\n");
}

// F1 shows the keys over the picture and hides them again; the title says so. The legend is
// the window's own: the screenshot (the screen as the machine has it) is the picture alone,
// and F1 never reaches the program.
TEST_F(WindowTest, F1ShowsTheKeysOverTheScreenNotInIt) {
  auto child = start({"--record=shots"});
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(wait_until([&] { return at(grab(window), 240, 180) == kRed; }, kPatience));
  EXPECT_TRUE(wait_until([&] {
    return x("xdotool getwindowname " + window).find(" \u2014 F1: keys") != std::string::npos;
  }, kPatience)) << x("xdotool getwindowname " + window);
  // The legend's backdrop darkens the middle of the picture (the 960 x 720 window's centre
  // is where its quadrants meet: red, green, blue and white around it).
  auto middle = [&](const PngImage& img) { return at(img, 300, 300); };
  const Rgb before = middle(grab(window));
  x("xdotool key F1");
  ASSERT_TRUE(wait_until([&] {
    Rgb now = middle(grab(window));
    return now[0] < before[0] / 2 || now[1] < before[1] / 2 || now[2] < before[2] / 2 ||
           now == Rgb{235, 235, 235};
  }, kPatience)) << "no legend over the picture";
  x("xdotool key ctrl+F5");
  std::string path = saved_path();
  ASSERT_FALSE(path.empty()) << err();
  PngImage shot = testing_support::read_png(path);
  ASSERT_TRUE(shot.ok) << path;
  EXPECT_EQ(at(shot, 0, 0), kRed);
  EXPECT_EQ(at(shot, 150, 90), kRed) << "the legend is not in the screen";
  EXPECT_EQ(at(shot, 319, 199), kWhite);
  x("xdotool key F1");
  EXPECT_TRUE(wait_until([&] { return middle(grab(window)) == before; }, kPatience));
  x("xdotool key space");
  ASSERT_TRUE(wait_until([&] { return out() == "ready\r\n"; }, kPatience)) << out();
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3);
  EXPECT_EQ(out(), "ready\r\nkey 113\r\n");
}

TEST_F(WindowTest, AScaledScreenshotIsThePictureAsTheWindowShowsIt) {
  auto child = start({"--screenshot=scaled"});
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window);
  PngImage shown;
  ASSERT_TRUE(wait_until(
      [&] {
        shown = grab(window);
        return at(shown, 240, 180) == kRed && at(shown, 959, 719) == kWhite;
      },
      kPatience));
  x("xdotool key ctrl+F5");
  std::string path = saved_path();
  ASSERT_FALSE(path.empty()) << err();
  // Saved in the current directory, named as it was made there.
  EXPECT_EQ(path, dir_ + "/frontend_probe-0001.png");
  PngImage shot = testing_support::read_png(path);
  ASSERT_TRUE(shot.ok) << path;
  ASSERT_EQ(shot.width, shown.width);
  ASSERT_EQ(shot.height, shown.height);
  EXPECT_NEAR(shot.pixel_aspect, 1.0, 1e-9);  // square pixels: no pHYs chunk
  int differ = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int px = 0; px < shot.width; ++px) differ += at(shot, px, y) != at(shown, px, y);
  EXPECT_EQ(differ, 0);
  x("xdotool key space");
  ASSERT_TRUE(wait_until([&] { return out() == "ready\r\n"; }, kPatience)) << out();
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunWith130) {
  // Closed while the program waits for a key, and while it runs on in text mode.
  for (bool in_text_mode : {false, true}) {
    auto child = start();
    std::string window = find_window(child->pid());
    ASSERT_FALSE(window.empty()) << err();
    if (in_text_mode) {
      x("xdotool windowfocus --sync " + window + " key space");
      ASSERT_TRUE(wait_until([&] { return out() == "ready\r\n"; }, kPatience));
    }
    ASSERT_TRUE(frontend_tests::close_like_a_window_manager(display(), window));
    EXPECT_EQ(child->wait(kPatience), 130) << err();
    EXPECT_EQ(x("xdotool search --pid " + std::to_string(child->pid())), "");
  }
}

// The connection to the display server lost, the server ended or the connection killed by
// another client: the run ends with the display-lost status (not Xlib's 1, not a crash),
// with its exit screenshot and its capture written. At once, as the window appears: the
// program may not have drawn yet (a capture with nothing in it says so), and the run's end
// must not be lost while the machine is still being built. Once the picture shows: the
// screenshot and the capture hold it.
TEST_F(WindowTest, LosingTheDisplayEndsTheRunWith69AndWritesWhatItCan) {
  struct Case {
    const char* name;
    bool kill_connection, once_shown;
  };
  const Case cases[] = {{"server ended at once", false, false},
                        {"connection killed at once", true, false},
                        {"server ended once shown", false, true},
                        {"connection killed once shown", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto own = std::make_unique<XServer>();  // a server of the test's own, to end
    ASSERT_FALSE(own->display().empty());
    std::filesystem::remove_all(dir_ + "/shots");
    std::filesystem::remove(dir_ + "/run.gif");
    Child child({std::string(VGAKIT_BIN_DIR) + "/frontend_probe", "--display=window",
                 "--record=shots", "--capture=run.gif"},
                {"DISPLAY=" + own->display(), "ASAN_OPTIONS=detect_leaks=0"}, dir_,
                dir_ + "/out.txt", dir_ + "/err.txt");
    std::string window;
    ASSERT_TRUE(wait_until(
        [&] {
          window = shell("DISPLAY=" + own->display() + " xdotool search --onlyvisible --pid " +
                         std::to_string(child.pid()) + " 2>/dev/null");
          window = window.substr(0, window.find('\n'));
          return !window.empty();
        },
        kPatience))
        << err();
    if (c.once_shown) {
      ASSERT_TRUE(wait_until([&] { return at(grab(window, own->display()), 0, 0) == kRed; },
                             kPatience));
    }
    if (c.kill_connection) {
      ASSERT_TRUE(frontend_tests::kill_client(own->display(), window));
    } else {
      own.reset();
    }
    EXPECT_EQ(child.wait(kPatience), 69) << err();
    EXPECT_NE(err().find("the connection to the display server was lost"), std::string::npos)
        << err();
    EXPECT_EQ(err().find("terminate called"), std::string::npos) << err();
    PngImage shot = testing_support::read_png(dir_ + "/shots/exit.png");
    EXPECT_TRUE(shot.ok) << err();
    bool gif = std::filesystem::exists(dir_ + "/run.gif");
    if (c.once_shown) {
      EXPECT_EQ(at(shot, 0, 0), kRed);
      EXPECT_EQ(at(shot, 319, 199), kWhite);
      EXPECT_TRUE(gif) << err();
    } else {
      EXPECT_TRUE(gif || err().find("--capture: no frame to write") != std::string::npos)
          << err();
    }
  }
}

// The window destroyed by another client while the program waits for a key, then the run
// ended: every request SDL makes for that window is refused, and none of that decides the
// run's status.
TEST_F(WindowTest, TheStatusIsTheProgramsWhateverTheDisplayServerRefuses) {
  auto child = start();
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(wait_until([&] { return at(grab(window), 240, 180) == kRed; }, kPatience));
  ASSERT_TRUE(frontend_tests::destroy_window(display(), window));
  // SDL answers the focus and pointer events that follow with requests for the window; the
  // first refusal is said, and the run goes on.
  EXPECT_TRUE(wait_until([&] { return err().find("refused a request") != std::string::npos; },
                         kPatience))
      << err();
  kill(child->pid(), SIGTERM);
  EXPECT_EQ(child->wait(kPatience), 143) << err();
}

// Waiting for a key, the program's thread and the SDL thread sleep: they wake for the key
// and otherwise every tenth of a second at most, however slow the host.
TEST_F(WindowTest, AProgramWaitingForAKeyKeepsItsThreadsAsleep) {
  auto child = start();
  ASSERT_FALSE(find_window(child->pid()).empty()) << err();
  x("xdotool key space");  // on to text mode, where every key is echoed
  auto woke = frontend_tests::wake_ups_over(dir_, [&] { x("xdotool key w"); }, 1.5);
  ASSERT_TRUE(woke) << err();
  uint64_t most = frontend_tests::most_wake_ups(woke->seconds);
  EXPECT_GE(woke->program_thread, 1u) << "the key did not wake the program's thread";
  EXPECT_LE(woke->program_thread, most) << "in " << woke->seconds << " s";
  EXPECT_GE(woke->front_end_thread, 1u) << "the key did not wake the SDL thread";
  EXPECT_LE(woke->front_end_thread, most) << "in " << woke->seconds << " s";
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 3) << err();
}

// The pointer over the window is the program's mouse: in mode 13h, the 960 x 720 window
// shows each pixel 3 wide and 3.6 high, and the driver gives x as two per pixel.
TEST_F(WindowTest, ThePointerAndItsButtonsAreTheMouse) {
  auto child = start({}, "devices_probe");
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window + " key m key g");
  ASSERT_TRUE(wait_until([&] { return out().find("mouse ") != std::string::npos; }, kPatience))
      << out() << err();
  struct Case {
    int wx, wy;       // window point
    bool left_held;
    const char* line;  // what int 33h AX=0003h gives then
  } cases[] = {
      {300, 180, false, "mouse 200 50 0"},   // pixel (100, 50)
      {3 * 319 + 1, 719, true, "mouse 638 199 1"},
      {0, 0, false, "mouse 0 0 0"},
  };
  std::string expected = out();
  for (const Case& c : cases) {
    x("xdotool mousemove --window " + window + " " + std::to_string(c.wx) + " " +
      std::to_string(c.wy) + (c.left_held ? " mousedown 1" : ""));
    // The window's events come in order: the key after the move sees the mouse moved.
    x("xdotool key x" + std::string(c.left_held ? " mouseup 1" : ""));
    expected += std::string(c.line) + "\n";
    EXPECT_TRUE(wait_until([&] { return out().size() >= expected.size(); }, kPatience));
    EXPECT_EQ(out(), expected) << c.wx << "," << c.wy;
  }
  x("xdotool key q");
  EXPECT_EQ(child->wait(kPatience), 0) << err();
}

// A keyboard handler sees each key's press and its release, as the window has them.
TEST_F(WindowTest, KeyReleasesReachPort60AsBreakCodes) {
  auto child = start({}, "devices_probe");
  std::string window = find_window(child->pid());
  ASSERT_FALSE(window.empty()) << err();
  x("xdotool windowfocus --sync " + window + " key k");
  // 'k' chose the handler: its own release may come before the handler or after.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x("xdotool keydown a keyup a keydown shift keydown b keyup b keyup shift key q");
  EXPECT_EQ(child->wait(kPatience), 0) << err();
  std::string o = out();
  const std::string released_k = "codes A5";
  if (o.rfind(released_k, 0) == 0) o.erase(5, 3);
  // The program ends at the press of 'q', before its release.
  EXPECT_EQ(o, "codes 1E 9E 2A 30 B0 AA 10\nkeys 97 66 113\n");
}

// With --audio=auto the window plays the speaker through SDL's audio: its disk driver writes
// what it is fed, a second of the probe's 1,193,182 / 2711 Hz tone; with none, nothing.
TEST_F(WindowTest, TheSpeakerIsPlayedThroughSdlAudio) {
  for (const char* audio : {"--audio=auto", "--audio=none"}) {
    SCOPED_TRACE(audio);
    const std::string raw = dir_ + "/audio.raw";
    std::filesystem::remove(raw);
    auto child = start({audio, "--keys=s"}, "devices_probe",
                       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw});
    EXPECT_EQ(child->wait(kPatience), 0) << err();
    const std::string bytes = frontend_tests::read_text(raw);
    if (std::string(audio) == "--audio=none") {
      EXPECT_FALSE(std::filesystem::exists(raw)) << "audio was opened";
      continue;
    }
    // 16-bit mono at 44,100 Hz, as asked (the disk driver takes what it is asked for).
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    ASSERT_GT(s.size(), 4410u) << "a tenth of a second at least was fed";
    const double want = 1193182.0 / 2711;
    EXPECT_NEAR(testing_support::tone_frequency(s, 44100), want, want * 0.01);
  }
}

// No display to show a window on: an explicit window ends at once with one line (status 2);
// the automatic choice runs without a display. None of these needs a display server.
TEST(WindowStart, WithoutAUsableDisplayTheRunEndsAtOnceWithOneLine) {
#ifndef VGAKIT_HAVE_WINDOW
  GTEST_SKIP() << "the window front end was not built";
#endif
  // A display number no server has.
  int unused = 900;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(unused) + "-lock"))
    ++unused;
  const std::string nobody = ":" + std::to_string(unused);
  struct Case {
    const char* how;
    std::vector<std::string> env;
    std::vector<std::string> args;
    int status;
    std::string said;  // the line on standard error starts with it
  } cases[] = {
      // SDL's message is copied before SDL is shut down (it was read from freed memory).
      {"SDL's x11 driver asked for, no DISPLAY", {"SDL_VIDEODRIVER=x11"},
       {"--display=window", "--keys=a"}, 2, "frontend_probe: cannot open a window: x11"},
      {"no DISPLAY", {}, {"--display=window"}, 2,
       "frontend_probe: cannot open a window: no display server"},
      {"a DISPLAY no server answers on", {"DISPLAY=" + nobody}, {"--display=window"}, 2,
       "frontend_probe: cannot open a window: no display server answers on " + nobody},
      {"a driver that shows nothing", {"SDL_VIDEODRIVER=offscreen"}, {"--display=window"}, 2,
       "frontend_probe: cannot open a window: SDL's video driver 'offscreen' shows no window"},
      // Automatic: no window, no terminal (the test's child has none), so headless; the
      // probe waits for a key the script does not hold.
      {"automatic, a DISPLAY no server answers on", {"DISPLAY=" + nobody}, {}, 125,
       "frontend_probe: cannot open a window: no display server answers on " + nobody +
           " (SDL: x11 not available); running without a display\n"},
  };
  std::string dir = testing_support::make_temp_dir();
  for (const Case& c : cases) {
    std::vector<std::string> argv = {std::string(VGAKIT_BIN_DIR) + "/frontend_probe"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                                    "XDG_RUNTIME_DIR=", "ASAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Child child(argv, env, dir, dir + "/out.txt", dir + "/err.txt");
    EXPECT_EQ(child.wait(kPatience), c.status) << c.how;
    std::string e = frontend_tests::read_text(dir + "/err.txt");
    EXPECT_EQ(e.rfind(c.said, 0), 0u) << c.how << ":\n" << e;
    if (c.status == 2) {
      EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << c.how << ":\n" << e;
      for (char ch : e)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F))
            << c.how << ": byte " << int(static_cast<unsigned char>(ch)) << " in\n" << e;
    }
  }
}

}  // namespace
