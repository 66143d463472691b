// Machine options: what each sets, what is refused, and the help text against README.md.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "pc/frontend.h"
#include "pc/options.h"
#include "tests/support/plain_text.h"

namespace {

// Runs the real parser on a list of arguments as if they came from a command line. The list is
// taken by value because the program name is put in front of it.
bool parse(std::vector<std::string> args, pc::MachineOptions* o, std::string* error) {
  // This has to come before the pointers are taken: inserting can move the strings, which would
  // leave earlier data() pointers dangling. From here on args must not change until parse_options
  // returns.
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return pc::parse_options(int(argv.size()), argv.data(), o, error);
}

TEST(Options, Defaults) {
  pc::MachineOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error));
  EXPECT_EQ(o.display, pc::DisplayKind::automatic);
  EXPECT_TRUE(o.keys.empty());
  EXPECT_TRUE(o.record_dir.empty());
  EXPECT_TRUE(o.program_dir.empty());
  EXPECT_FALSE(o.scaled_screenshots);
  EXPECT_FALSE(o.ticks);
  EXPECT_EQ(o.polls_per_tick, 1u);
  EXPECT_EQ(o.vbe, pc::VbeKind::present);
  EXPECT_EQ(o.vbe_granularity_kb, 64);
  EXPECT_EQ(o.heap_bytes, 524288u);
  EXPECT_FALSE(o.timeout_seconds);
  // The clock follows the display unless set.
  o.display = pc::DisplayKind::none;
  EXPECT_EQ(o.clock_kind(), pc::ClockKind::virtual_clock);
  o.display = pc::DisplayKind::window;
  EXPECT_EQ(o.clock_kind(), pc::ClockKind::real);
  // The display is still window, which alone gave the real clock just above, so a virtual result
  // here shows that an explicit clock overrides the display.
  o.clock = pc::ClockKind::virtual_clock;
  EXPECT_EQ(o.clock_kind(), pc::ClockKind::virtual_clock);
}

TEST(Options, Accepted) {
  using Check = std::function<bool(const pc::MachineOptions&)>;
  // One argument and a predicate over the options it produces. In the --keys row, "a 3:<up>" must
  // give two keys, the second held back until poll 3.
  struct Case {
    std::string arg;
    Check check;
  } cases[] = {
      {"--display=none", [](auto& o) { return o.display == pc::DisplayKind::none; }},
      {"--display=window", [](auto& o) { return o.display == pc::DisplayKind::window; }},
      {"--display=terminal", [](auto& o) { return o.display == pc::DisplayKind::terminal; }},
      {"--display=auto", [](auto& o) { return o.display == pc::DisplayKind::automatic; }},
      {"--keys=a 3:<up>", [](auto& o) { return o.keys.size() == 2 && o.keys[1].not_before_poll == 3; }},
      {"--keys=", [](auto& o) { return o.keys.empty(); }},
      {"--record=out/shots", [](auto& o) { return o.record_dir == "out/shots"; }},
      {"--dir=../pictures", [](auto& o) { return o.program_dir == "../pictures"; }},
      {"--screenshot=scaled", [](auto& o) { return o.scaled_screenshots; }},
      {"--screenshot=exact", [](auto& o) { return !o.scaled_screenshots; }},
      {"--clock=real", [](auto& o) { return o.clock == pc::ClockKind::real; }},
      {"--clock=virtual", [](auto& o) { return o.clock == pc::ClockKind::virtual_clock; }},
      {"--ticks=0", [](auto& o) { return o.ticks == 0u; }},
      {"--ticks=65535", [](auto& o) { return o.ticks == 65535u; }},
      {"--ticks=1573039", [](auto& o) { return o.ticks == 1573039u; }},
      {"--polls-per-tick=250", [](auto& o) { return o.polls_per_tick == 250u; }},
      {"--speed=1000", [](auto& o) { return o.speed == 1000u; }},
      {"--speed=100000000", [](auto& o) { return o.speed == 100000000u; }},
      {"--speed=max", [](auto& o) { return !o.speed; }},
      {"--scale=integer", [](auto& o) { return o.integer_scale; }},
      {"--scale=fit", [](auto& o) { return !o.integer_scale; }},
      {"--window=640x480", [](auto& o) { return o.window_width == 640 && o.window_height == 480; }},
      {"--vbe=absent", [](auto& o) { return o.vbe == pc::VbeKind::absent; }},
      {"--vbe=no-10f", [](auto& o) { return o.vbe == pc::VbeKind::no_10f; }},
      {"--vbe=no-info", [](auto& o) { return o.vbe == pc::VbeKind::no_info; }},
      {"--vbe-granularity=0", [](auto& o) { return o.vbe_granularity_kb == 0; }},
      {"--vbe-granularity=4", [](auto& o) { return o.vbe_granularity_kb == 4; }},
      {"--heap=0", [](auto& o) { return o.heap_bytes == 0u; }},
      {"--heap=64000", [](auto& o) { return o.heap_bytes == 64000u; }},
      {"--timeout=0.5", [](auto& o) { return o.timeout_seconds == 0.5; }},
      {"--timeout=30", [](auto& o) { return o.timeout_seconds == 30.0; }},
      {"--aspect=off", [](auto& o) { return !o.aspect; }},
      {"--help", [](auto& o) { return o.help; }},
      {"--version", [](auto& o) { return o.version; }},
  };
  for (const auto& c : cases) {
    // Fresh options for each row, so a setting from one argument cannot satisfy the check of the
    // next.
    pc::MachineOptions o;
    std::string error;
    EXPECT_TRUE(parse({c.arg}, &o, &error)) << c.arg << ": " << error;
    EXPECT_TRUE(c.check(o)) << c.arg;
  }
}

// Several rows sit one step past a limit whose last good value is tested above: 1573039 ticks pass
// and 1573040 fail, speed 100000000 passes and 100000001 fails. Likewise the defaults of 524288
// heap bytes and 64 KB granularity are the largest accepted, as 524289 and 65 are refused.
// Changing a limit means changing both sides.
TEST(Options, RefusedWithOneLineNamingTheProblem) {
  struct Case {
    std::string arg;
    std::string named;  // part of the message
  } cases[] = {
      {"--display=tv", "--display"},     {"--display", "--display"},
      {"--keys=<bogus>", "<bogus>"},      {"--keys=0:a", "0:a"},
      {"--record=", "--record"},          {"--clock=fast", "--clock"},
      {"--dir=", "--dir"},                {"--screenshot=big", "--screenshot"},
      {"--ticks=-1", "--ticks"},          {"--ticks=1573040", "--ticks"},
      {"--ticks=1e3", "--ticks"},         {"--ticks=", "--ticks"},
      {"--polls-per-tick=0", "--polls-per-tick"}, {"--polls-per-tick=x", "--polls-per-tick"},
      {"--speed=0", "--speed"},          {"--speed=100000001", "--speed"},
      {"--speed=fast", "--speed"},       {"--scale=2", "--scale"},
      {"--window=640", "--window"},      {"--window=10x480", "--window"},
      {"--window=640x480x2", "--window"},
      {"--vbe=maybe", "--vbe"},           {"--vbe-granularity=65", "--vbe-granularity"},
      {"--heap=524289", "--heap"},        {"--heap=-5", "--heap"},
      {"--timeout=0", "--timeout"},       {"--timeout=abc", "--timeout"},
      {"--timeout=-1", "--timeout"},      {"--timeout=nan", "--timeout"},
      {"--aspect=yes", "--aspect"},       {"--frobnicate=1", "--frobnicate"},
      {"butrscrn.bmp", "butrscrn.bmp"},   {"-x", "-x"},
      // control characters in what is quoted are shown escaped, keeping the message one line
      {"--display=a\nb", "'a\\x0Ab'"},   {"--keys=a\nb", "'a\\x0Ab'"},
      {"arg\n", "'arg\\x0A'"},
  };
  for (const auto& c : cases) {
    pc::MachineOptions o;
    std::string error;
    EXPECT_FALSE(parse({c.arg}, &o, &error)) << c.arg;
    // A plain substring search. In the escaped rows the doubled backslash is one character, so a
    // newline in the argument must show up as the four characters \x0A.
    EXPECT_NE(error.find(c.named), std::string::npos) << c.arg << ": " << error;
    // Holds for the end of the message too: a trailing newline would fail.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

using testing_support::plain;

// The option names ("--name") in a text.
std::vector<std::string> option_names(const std::string& s) {
  std::vector<std::string> names;
  for (size_t at = s.find("--"); at != std::string::npos; at = s.find("--", at + 2)) {
    // The name runs on through lower-case letters and hyphens, so "--ticks=N" yields "--ticks".
    // The cast matters because islower is undefined for negative char values.
    size_t end = at + 2;
    while (end < s.size() && (std::islower(static_cast<unsigned char>(s[end])) || s[end] == '-')) ++end;
    names.push_back(s.substr(at, end - at));
    // The loop adds 2 before searching again, so this resumes exactly at the end of the name. A
    // bare "--" still moves the search on by two.
    at = end - 2;
  }
  return names;
}

// Checks both directions: each README table row must be found in the help, then each name on the
// help's option lines must be among those collected from README.
TEST(Options, HelpMatchesTheReadme) {
  std::ifstream in(std::string(VGAKIT_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in);
  std::string help = plain(pc::usage("program"));
  std::set<std::string> readme_names;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    // Table rows: | `--option...` | meaning | default |, where \| is a | inside a cell.
    if (line.rfind("| `--", 0) != 0) continue;
    // Starts with one open cell, and the scan starts at 1 to skip the leading bar. Each later
    // unescaped bar opens another cell, so "| a | b | c |" ends with four: three filled and an
    // empty one after the last bar.
    std::vector<std::string> cells(1);
    for (size_t i = 1; i < line.size(); ++i) {
      // Takes the bar and steps past it, so "x\|y" stays in one cell as "x|y" instead of splitting
      // it.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') cells.back() += line[++i];
      else if (line[i] == '|') cells.emplace_back();
      else cells.back() += line[i];
    }
    // Fatal on purpose, since the cells are indexed next.
    ASSERT_EQ(cells.size(), 4u) << line;
    ++rows;
    std::string option = plain(cells[0]), meaning = plain(cells[1]), fallback = plain(cells[2]);
    EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_NE(help.find(meaning), std::string::npos) << option << ": " << meaning;
    // An empty default cell means there is no default to look for in the help.
    if (!fallback.empty()) {
      EXPECT_NE(help.find("default: " + fallback), std::string::npos) << option << ": " << fallback;
    }
    for (const std::string& n : option_names(option)) readme_names.insert(n);
  }
  // Without this floor, a change in the table's layout that made no row match would let the loop
  // pass having compared nothing.
  EXPECT_GE(rows, 12);
  // And nothing in the help that README does not list.
  std::istringstream raw(pc::usage("program"));
  while (std::getline(raw, line))
    if (line.rfind("  --", 0) == 0) {
      // The whole line is scanned, so an option mentioned in another's description must be in the
      // table as well.
      for (const std::string& n : option_names(line)) EXPECT_TRUE(readme_names.count(n)) << n;
    }
}

// The hotkey table of the front ends is README's.
TEST(Options, HotkeysMatchTheReadme) {
  std::ifstream in(std::string(VGAKIT_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in);
  std::stringstream readme;
  readme << in.rdbuf();
  std::string help = pc::usage("program");
  for (const pc::HotkeyEntry& h : pc::kHotkeys) {
    std::string where = h.window && h.terminal ? "window, terminal" : h.window ? "window" : "terminal";
    // Must match README character for character, spacing included. An entry with keys K and action
    // A on both front ends needs "| K | window, terminal | A |" there, while the help needs "  K
    // (window, terminal)".
    std::string row = "| " + std::string(h.keys) + " | " + where + " | " + h.action + " |";
    EXPECT_NE(readme.str().find(row), std::string::npos) << row;
    EXPECT_NE(help.find(std::string("  ") + h.keys + " (" + where + ")"), std::string::npos) << h.keys;
  }
}

}  // namespace
