// The terminal front end in tmux: what it draws (colours of the quadrant picture, text mode
// as text), the keys it turns into BIOS codes, refitting on resize, and the terminal left
// as it was found however the run ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/frontends/host_session.h"
#include "tests/support/run_program.h"

namespace {

using frontend_tests::shell;
using frontend_tests::wait_until;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// True when `word` stands on its own in `text` (stty prints "-icanon" when it is off).
bool has_word(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  std::string w;
  while (in >> w)
    if (w == word) return true;
  return false;
}

// One cell of a captured pane: the character and the colour that fills most of it
// (-1: the terminal's default; 256-colour numbers as the picture uses them).
struct Cell {
  std::string ch;
  int colour = -1;
};

// The pane as `capture-pane -e` gives it, read back into cells through its SGR codes.
std::vector<std::vector<Cell>> parse_capture(const std::string& text) {
  std::vector<std::vector<Cell>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<Cell> row;
    int fg = -1, bg = -1;
    bool inverse = false;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') {
          std::vector<int> p;
          std::istringstream params(line.substr(i + 2, end - i - 2));
          std::string n;
          while (std::getline(params, n, ';')) p.push_back(n.empty() ? 0 : std::stoi(n));
          if (p.empty()) p.push_back(0);
          for (size_t k = 0; k < p.size(); ++k) {
            if (p[k] == 0) fg = bg = -1, inverse = false;
            else if (p[k] == 7) inverse = true;
            else if (p[k] == 27) inverse = false;
            else if (p[k] == 39) fg = -1;
            else if (p[k] == 49) bg = -1;
            else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
              (p[k] == 38 ? fg : bg) = p[k + 2];
              k += 2;
            } else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
              (p[k] == 38 ? fg : bg) = 1000 + p[k + 2] * 65536 + p[k + 3] * 256 + p[k + 4];
              k += 4;
            }
          }
        }
        i = end + 1;
        continue;
      }
      unsigned char b = static_cast<unsigned char>(line[i]);
      size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      Cell c;
      c.ch = line.substr(i, len);
      int front = inverse ? bg : fg, back = inverse ? fg : bg;
      c.colour = c.ch == " " ? back : c.ch == "\u2588" ? front : -2;
      row.push_back(c);
      i += len;
    }
    rows.push_back(row);
  }
  return rows;
}

int colour_at(const std::vector<std::vector<Cell>>& cells, size_t col, size_t row) {
  if (row >= cells.size() || col >= cells[row].size()) return -1;
  return cells[row][col].colour;
}

// A tmux server of the test's own with one shell in a pane of the given size.
class Tmux {
 public:
  Tmux(int cols, int rows) {
    static int serial = 0;
    socket_ = "vgakit-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
        " -s t sh");
  }
  ~Tmux() { run("kill-server"); }
  std::string run(const std::string& args) {
    return shell("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void keys(const std::string& names) { run("send-keys -t t " + names); }
  void line(const std::string& text) {
    run("send-keys -t t -l " + quote(text));
    run("send-keys -t t Enter");
  }
  std::string text() { return run("capture-pane -p -t t"); }
  std::string screen() { return run("capture-pane -N -e -p -t t"); }
  std::string format(const std::string& f) {
    std::string s = run("display-message -p -t t " + quote(f));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

 private:
  std::string socket_;
};

// 256-colour numbers of the picture's pure red, green, blue and white.
constexpr int kRed = 196, kGreen = 46, kBlue = 21, kWhite = 231;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VGAKIT_HAVE_TERMINAL
    GTEST_SKIP() << "the terminal front end was not built";
#endif
    if (!frontend_tests::have_tool("tmux")) GTEST_SKIP() << "tmux is missing";
    dir_ = testing_support::make_temp_dir();
  }

  std::string probe(const std::string& args, const std::string& limit = "") {
    return "sh -c 'echo $$ > pid; " + limit + "exec " + std::string(VGAKIT_BIN_DIR) +
           "/frontend_probe --display=terminal " + args + "'";
  }
  // Runs the probe in the pane (after `limit`, a ulimit, and with its standard output into
  // `pipe`, if given); afterwards the shell prints the probe's status and the terminal's mode.
  void start(Tmux& tmux, const std::string& args = "", const std::string& limit = "",
             const std::string& pipe = "") {
    tmux.line("cd " + quote(dir_) + " && { " + probe(args, limit) +
              "; echo status=$? >/dev/tty; }" + pipe + "; stty -a");
  }
  pid_t pid() { return pid_t(std::atoi(frontend_tests::read_text(dir_ + "/pid").c_str())); }

  bool picture_drawn(Tmux& tmux, int cols, int rows) {
    return wait_until(
        [&] {
          auto cells = parse_capture(tmux.screen());
          return colour_at(cells, cols / 4, rows / 4) == kRed &&
                 colour_at(cells, cols * 3 / 4, rows * 3 / 4) == kWhite;
        },
        10);
  }

  // The run's status once the shell has printed it, or -1.
  int status(Tmux& tmux) {
    // "status=N" as the shell prints it, not the "status=$?" of the command line.
    int found = -1;
    wait_until(
        [&] {
          std::string t = tmux.text();
          if (t.find("eol2") == std::string::npos) return false;  // stty has not run yet
          for (size_t at = t.find("status="); at != std::string::npos; at = t.find("status=", at + 1))
            if (std::isdigit(static_cast<unsigned char>(t[at + 7]))) found = std::atoi(&t[at + 7]);
          return found >= 0;
        },
        15);
    return found;
  }

  // Cooked mode, cursor shown, the mouse's reports off, the main screen back.
  void expect_terminal_restored(Tmux& tmux, const std::string& how) {
    std::string t = tmux.text();
    for (const char* flag : {"icanon", "echo", "isig", "icrnl"})
      EXPECT_TRUE(has_word(t, flag))
          << how << ": " << flag << " is off\n" << t;
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << how << ": cursor hidden";
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << how << ": still on the alternate screen";
    EXPECT_EQ(tmux.format("#{mouse_any_flag}"), "0") << how << ": the mouse still reported";
    EXPECT_EQ(tmux.format("#{mouse_sgr_flag}"), "0") << how << ": SGR's mouse encoding left on";
  }

  std::string dir_;
};

TEST_F(TerminalTest, DrawsThePictureThenTextAndTurnsKeysIntoBiosCodes) {
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40)) << tmux.screen();
  // 4:3 in cells twice as high as wide fills the 100 columns; each quadrant in its colour.
  auto cells = parse_capture(tmux.screen());
  EXPECT_EQ(colour_at(cells, 25, 10), kRed);
  EXPECT_EQ(colour_at(cells, 75, 10), kGreen);
  EXPECT_EQ(colour_at(cells, 25, 30), kBlue);
  EXPECT_EQ(colour_at(cells, 75, 30), kWhite);
  EXPECT_EQ(colour_at(cells, 0, 10), kRed) << "the picture reaches the left edge";
  EXPECT_EQ(colour_at(cells, 99, 30), kWhite) << "and the right edge";
  EXPECT_EQ(tmux.format("#{alternate_on}"), "1");
  // The mouse reported on every move, in SGR's encoding.
  EXPECT_EQ(tmux.format("#{mouse_all_flag}"), "1");
  EXPECT_EQ(tmux.format("#{mouse_sgr_flag}"), "1");

  // tmux key names, and what getch returns for each.
  struct Case {
    const char* key;
    const char* codes;
  };
  const Case cases[] = {
      {"a", "97"},          {"A", "65"},          {"C-a", "1"},         {"Enter", "13"},
      {"Escape", "27"},     {"BSpace", "8"},      {"Tab", "9"},         {"BTab", "0 15"},
      {"F2", "0 60"},       {"S-F1", "0 84"},     {"C-F1", "0 94"},     {"F12", "0 134"},
      {"Up", "0 72"},       {"C-Left", "0 115"},  {"DC", "0 83"},       {"PPage", "0 73"},
      {"M-x", "0 45"},
  };
  tmux.keys("Space");
  // Text mode as text, centred in the pane: "ready" at column 10 of row 7.
  ASSERT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10))
      << tmux.text();
  {
    std::istringstream in(tmux.text());
    std::string row;
    for (int i = 0; i <= 7; ++i) std::getline(in, row);
    EXPECT_EQ(row.rfind("          ready", 0), 0u) << row;
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    tmux.keys(c.key);
    expected.push_back(std::string("key ") + c.codes);
    std::vector<std::string> got;
    wait_until(
        [&] {
          got.clear();
          std::istringstream in(tmux.text());
          std::string row;
          while (std::getline(in, row)) {
            size_t k = row.find("key ");
            if (k == std::string::npos) continue;
            row = row.substr(k);
            row.erase(row.find_last_not_of(' ') + 1);
            got.push_back(row);
          }
          return got == expected;
        },
        5);
    ASSERT_EQ(got, expected) << "after " << c.key;
  }
  tmux.keys("q");
  EXPECT_EQ(status(tmux), 3);
  expect_terminal_restored(tmux, "normal end");
  // The console text, held back while the picture was up, follows on the main screen.
  std::string after = tmux.text();
  size_t ready = after.find("ready"), last = after.find("key 113");
  EXPECT_NE(ready, std::string::npos) << after;
  EXPECT_NE(last, std::string::npos) << after;
  EXPECT_LT(ready, last) << after;
}

// F1 lays the keys over the picture, the run's title first, and takes them away; it never
// reaches the program (the first key it takes ends the picture).
TEST_F(TerminalTest, F1ShowsTheKeysOverThePicture) {
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40)) << tmux.screen();
  tmux.keys("F1");
  ASSERT_TRUE(wait_until([&] {
    std::string t = tmux.text();
    return t.find("frontend_probe - 320x200") != std::string::npos &&
           t.find("The terminal's keys") != std::string::npos &&
           t.find("Ctrl+F11  halve the speed") != std::string::npos &&
           t.find("F1        show or hide the keys") != std::string::npos;
  }, 10)) << tmux.text();
  EXPECT_EQ(tmux.text().find("Alt+Enter"), std::string::npos) << "the window's key";
  // Over the red quadrant's top left; the picture goes on below it.
  EXPECT_NE(colour_at(parse_capture(tmux.screen()), 10, 5), kRed) << tmux.screen();
  EXPECT_EQ(colour_at(parse_capture(tmux.screen()), 75, 30), kWhite) << tmux.screen();
  tmux.keys("F1");
  EXPECT_TRUE(wait_until([&] {
    return tmux.text().find("The terminal's keys") == std::string::npos;
  }, 10)) << tmux.text();
  EXPECT_TRUE(picture_drawn(tmux, 100, 40)) << tmux.screen();
  tmux.keys("Space");
  ASSERT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10))
      << tmux.text();
  tmux.keys("q");
  EXPECT_EQ(status(tmux), 3);
}

TEST_F(TerminalTest, RefitsThePictureWhenTheTerminalIsResized) {
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40));
  tmux.run("resize-window -t t -x 60 -y 20");
  // 20 rows of cells twice as high as wide hold a 4:3 picture 53 columns wide, centred.
  EXPECT_TRUE(wait_until(
      [&] {
        auto cells = parse_capture(tmux.screen());
        return colour_at(cells, 15, 5) == kRed && colour_at(cells, 45, 5) == kGreen &&
               colour_at(cells, 15, 15) == kBlue && colour_at(cells, 45, 15) == kWhite &&
               colour_at(cells, 1, 10) == -1 && colour_at(cells, 58, 10) == -1;
      },
      10))
      << tmux.screen();
  tmux.keys("Space");
  tmux.keys("q");
  EXPECT_EQ(status(tmux), 3);
}

// Every signal whose default action ends the process ends it with that signal's status, the
// terminal restored first. Each way is a test of its own, so every one is reported and they
// run side by side (each has its own tmux server and directory).
struct RunEnd {
  const char* name;  // the test's
  const char* args;
  const char* keys;  // typed once text mode shows
  int signal;        // then sent to the program, if not 0
  int status;
  const char* said;  // on standard error, to be read on the terminal afterwards
  const char* limit = "";  // a ulimit for the run
  const char* pipe = "";   // where its standard output goes
  bool text_mode = true;   // false: the keys end the picture and the run
};

const RunEnd kRunEnds[] = {
    {"CtrlC", "", "C-c", 0, 130, ""},
    {"SIGTERM", "", "", SIGTERM, 143, ""},
    {"SIGHUP", "", "", SIGHUP, 129, ""},
    {"SIGQUIT", "", "", SIGQUIT, 131, ""},
    {"SIGUSR1", "", "", SIGUSR1, 128 + SIGUSR1, ""},
    {"SIGTRAP", "", "", SIGTRAP, 128 + SIGTRAP, ""},
    {"SIGSYS", "", "", SIGSYS, 128 + SIGSYS, ""},
    {"Abort", "", "'#'", 0, 134, ""},
    // Written while the picture is up, not lost with the alternate screen.
    {"ErrorLine", "", "e", 0, 4, "frontend_probe: a line on standard error"},
    // Spins without a sync point: the time-out's hard path ends the process.
    {"TimeOut", "--timeout=2", "'$'", 0, 124, "frontend_probe: time-out"},
    // The console text of the key goes to a pipe nobody reads any more.
    {"SIGPIPE", "", "a", 0, 128 + SIGPIPE, "", "", " | head -c 1 >/dev/null"},
    // The first screenshot, taken as the key is read, is beyond the file size limit.
    {"SIGXFSZ", "--record=shots", "Space", 0, 128 + SIGXFSZ, "", "ulimit -f 0; ", "", false},
    {"SIGXCPU", "", "'$'", 0, 128 + SIGXCPU, "", "ulimit -S -t 1; "},
};

class TerminalRunEndTest : public TerminalTest, public ::testing::WithParamInterface<RunEnd> {};

TEST_P(TerminalRunEndTest, TheTerminalIsRestored) {
  const RunEnd& c = GetParam();
  Tmux tmux(100, 40);
  start(tmux, c.args, c.limit, c.pipe);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40));
  if (c.text_mode) {
    tmux.keys("Space");
    ASSERT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10));
  }
  if (*c.keys) tmux.keys(c.keys);
  if (c.signal) kill(pid(), c.signal);
  EXPECT_EQ(status(tmux), c.status) << tmux.text();
  expect_terminal_restored(tmux, c.name);
  EXPECT_NE(tmux.text().find(c.said), std::string::npos) << tmux.text();
}

INSTANTIATE_TEST_SUITE_P(HoweverTheRunEnds, TerminalRunEndTest, ::testing::ValuesIn(kRunEnds),
                         [](const ::testing::TestParamInfo<RunEnd>& info) { return info.param.name; });

// The process's state letter in /proc (T: stopped).
char process_state(pid_t pid) {
  std::string stat = frontend_tests::read_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Ctrl+Z, or SIGTSTP sent, suspends the run with the terminal given back to the shell; fg
// takes it back (raw mode, alternate screen, the picture drawn anew) and the run goes on.
TEST_F(TerminalTest, SuspendGivesTheTerminalBackAndFgTakesItAgain) {
  for (bool by_key : {true, false}) {
    const char* how = by_key ? "Ctrl+Z" : "SIGTSTP";
    Tmux tmux(100, 40);
    std::filesystem::remove(dir_ + "/pid");
    tmux.line("cd " + quote(dir_) + " && " + probe(""));
    ASSERT_TRUE(picture_drawn(tmux, 100, 40)) << how;
    if (by_key)
      tmux.keys("C-z");
    else
      kill(pid(), SIGTSTP);
    EXPECT_TRUE(wait_until([&] { return process_state(pid()) == 'T'; }, 10)) << how;
    tmux.line("stty -a");
    ASSERT_TRUE(wait_until([&] { return tmux.text().find("eol2") != std::string::npos; }, 10))
        << how << "\n" << tmux.text();
    expect_terminal_restored(tmux, how);

    tmux.line("fg");
    EXPECT_TRUE(picture_drawn(tmux, 100, 40)) << how << ": not drawn again\n" << tmux.text();
    EXPECT_EQ(tmux.format("#{alternate_on}"), "1") << how;
    EXPECT_EQ(tmux.format("#{mouse_all_flag}"), "1") << how << ": the mouse not reported again";
    // Raw again: a key reaches the program at once, without Enter and without an echo.
    tmux.keys("Space");
    EXPECT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10))
        << how << "\n" << tmux.text();
    tmux.keys("q");
    tmux.line("echo status=$?; stty -a");
    EXPECT_EQ(status(tmux), 3) << how;
    expect_terminal_restored(tmux, how);
  }
}

// What the program sees of the terminal's mouse reports and of a key let go. The lines the
// probe writes, "mouse X Y B" for each 'm' and "released 93" once 'r' is let go: text mode's
// cells centred in the 100 x 40 from cell (10, 7), so the report of cell 51, 20 (counted from
// 1) is text cell (40, 12), which the driver gives as (320, 96).
TEST_F(TerminalTest, TheMouseAndKeysLetGoReachTheProgram) {
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40));
  tmux.keys("Space");
  ASSERT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10));
  struct Step {
    const char* report;  // the terminal's bytes, as tmux passes them on
    const char* line;
  } steps[] = {
      {"\x1b[<35;51;20M", "mouse 320 96 0"},
      {"\x1b[<0;51;20M", "mouse 320 96 1"},
      {"\x1b[<32;52;21M", "mouse 328 104 1"},  // dragged a cell on
      {"\x1b[<0;52;21m", "mouse 328 104 0"},
      {"\x1b[<2;11;8M", "mouse 0 0 2"},
      {"\x1b[<2;11;8m", "mouse 0 0 0"},
  };
  std::vector<std::string> expected;
  auto lines = [&](const char* prefix) {
    std::vector<std::string> got;
    std::istringstream in(tmux.text());
    std::string row;
    while (std::getline(in, row)) {
      size_t k = row.find(prefix);
      if (k == std::string::npos) continue;
      row = row.substr(k);
      row.erase(row.find_last_not_of(' ') + 1);
      got.push_back(row);
    }
    return got;
  };
  for (const Step& step : steps) {
    tmux.run("send-keys -t t -l " + quote(step.report));
    tmux.keys("m");
    expected.push_back(step.line);
    std::vector<std::string> got;
    wait_until([&] { return (got = lines("mouse ")) == expected; }, 5);
    ASSERT_EQ(got, expected) << "after " << testing::PrintToString(std::string(step.report));
  }
  // The terminal never says a key was let go: the front end does, once its repeats stop.
  tmux.keys("r");
  EXPECT_TRUE(wait_until([&] { return lines("released ") == std::vector<std::string>{"released 93"}; },
                         10))
      << tmux.text();
  tmux.keys("q");
  EXPECT_EQ(status(tmux), 3);
  expect_terminal_restored(tmux, "normal end");
}

// A program blocked outside the platform (opening a FIFO nobody writes) never reads a key:
// Ctrl+C is still an interrupt, and the second one ends the run at once.
TEST_F(TerminalTest, CtrlCInterruptsAProgramBlockedOutsideThePlatform) {
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40));
  tmux.keys("Space");
  ASSERT_TRUE(wait_until([&] { return tmux.text().find("ready") != std::string::npos; }, 10));
  tmux.keys("%");
  std::string wchan;
  EXPECT_TRUE(wait_until(
      [&] {
        wchan = frontend_tests::read_text("/proc/" + std::to_string(pid()) + "/wchan");
        return wchan.find("partner") != std::string::npos || wchan.find("fifo") != std::string::npos;
      },
      10))
      << "not blocked on the FIFO: " << wchan;
  // The first Ctrl+C is taken once the blocked thread has woken for it (and gone back to
  // the FIFO): only then is the second a signal of its own rather than one still pending.
  const auto woken = [&] {
    const std::string status = frontend_tests::read_text("/proc/" + std::to_string(pid()) + "/status");
    const size_t at = status.find("voluntary_ctxt_switches:");
    return at == std::string::npos ? 0ull : std::stoull(status.substr(at + 24));
  };
  const unsigned long long before = woken();
  tmux.keys("C-c");
  EXPECT_TRUE(wait_until([&] { return woken() > before; }, 10)) << "the first Ctrl+C never woke it";
  tmux.keys("C-c");
  EXPECT_EQ(status(tmux), 130) << tmux.text();
  expect_terminal_restored(tmux, "Ctrl+C twice");
  EXPECT_NE(tmux.text().find("frontend_probe: interrupted"), std::string::npos) << tmux.text();
}

// Waiting for a key, the program's thread and the drawing thread sleep: they wake for the
// key and the frame that shows it, and otherwise every tenth of a second at most.
TEST_F(TerminalTest, AProgramWaitingForAKeyKeepsItsThreadsAsleep) {
  Tmux tmux(100, 40);
  start(tmux);
  ASSERT_TRUE(picture_drawn(tmux, 100, 40));
  tmux.keys("Space");  // on to text mode, where every key is echoed
  auto woke = frontend_tests::wake_ups_over(dir_, [&] { tmux.keys("w"); }, 1.5);
  ASSERT_TRUE(woke) << tmux.text();
  uint64_t most = frontend_tests::most_wake_ups(woke->seconds);
  EXPECT_GE(woke->program_thread, 1u) << "the key did not wake the program's thread";
  EXPECT_LE(woke->program_thread, most) << "in " << woke->seconds << " s";
  EXPECT_GE(woke->front_end_thread, 1u) << "the frame did not wake the drawing thread";
  EXPECT_LE(woke->front_end_thread, most) << "in " << woke->seconds << " s";
  tmux.keys("q");
  EXPECT_EQ(status(tmux), 3);
}

}  // namespace

// A run in the terminal with keys typed as a person types them, then that run replayed
// headless from what --keys-out wrote: the same screenshots, key for key (the shape demo's
// last screen, with its passes a second on the real clock, aside).
TEST_F(TerminalTest, TypedKeysReplayedFromKeysOutGiveTheSameScreens) {
  struct Case {
    const char* program;
    std::vector<const char*> keys;  // tmux key names, each typed once the one before is taken
    bool last_shows_a_rate;
  } cases[] = {
      {"rowedge", {"a", "Enter", "Down"}, false},
      {"palshapes1", {"a", "b", "Q", "x"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string run = dir_ + "/" + c.program;
    std::filesystem::create_directories(run);
    const std::string common = " --dir=" + quote(VGAKIT_ASSETS_DIR);
    Tmux tmux(100, 40);
    tmux.line("cd " + quote(run) + " && { " + std::string(VGAKIT_BIN_DIR) + "/" + c.program +
              " --display=terminal --speed=2000 --record=typed --keys-out=keys" + common +
              "; echo status=$? >/dev/tty; }; stty -a");
    // The screenshots so far: one each time the program reads a key.
    const auto shots = [&] {
      size_t n = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(run + "/typed", error))
        n += entry.path().extension() == ".png" && entry.path().filename() != "exit.png";
      return n;
    };
    ASSERT_TRUE(wait_until([&] { return tmux.format("#{alternate_on}") == "1"; }, 10))
        << tmux.text();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      const size_t before = shots();
      tmux.keys(c.keys[i]);
      if (i + 1 < c.keys.size()) {
        ASSERT_TRUE(wait_until([&] { return shots() > before; }, 10)) << c.keys[i] << " not taken";
      }
    }
    ASSERT_EQ(status(tmux), 0) << tmux.text();
    const std::string script = frontend_tests::read_text(run + "/keys");
    ASSERT_EQ(script.rfind("ticks=", 0), 0u) << script;
    int replay_status = -1;
    shell("cd " + quote(run) + " && " + std::string(VGAKIT_BIN_DIR) + "/" + c.program +
              " --keys=\"$(cat keys)\" --display=none --record=replayed" + common,
          &replay_status);
    EXPECT_EQ(replay_status, 0) << script;
    std::vector<std::string> typed, replayed;
    for (const char* which : {"typed", "replayed"})
      for (const auto& entry : std::filesystem::directory_iterator(run + "/" + which))
        if (entry.path().extension() == ".png")
          (std::string(which) == "typed" ? typed : replayed).push_back(entry.path().filename());
    std::sort(typed.begin(), typed.end());
    std::sort(replayed.begin(), replayed.end());
    ASSERT_EQ(typed, replayed) << script;
    ASSERT_EQ(typed.size(), c.keys.size() + 1) << script;  // one a key, and exit.png
    for (const std::string& name : typed) {
      if (c.last_shows_a_rate && name == "exit.png") continue;
      EXPECT_EQ(frontend_tests::read_text(run + "/typed/" + name),
                frontend_tests::read_text(run + "/replayed/" + name))
          << name << " differs; the script: " << script;
    }
  }
}
