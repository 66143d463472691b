// Machine options: what each sets, what is refused, and the help and docs/options.md against
// the table of options.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "host/hotkeys.h"
#include "host/options.h"
#include "tests/support/plain_text.h"

namespace {

bool parse(std::vector<std::string> args, host::MachineOptions* o, std::string* error) {
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return host::parse_options(int(argv.size()), argv.data(), o, error);
}

TEST(Options, Defaults) {
  host::MachineOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error));
  EXPECT_EQ(o.display, host::DisplayKind::automatic);
  EXPECT_TRUE(o.keys.empty());
  EXPECT_TRUE(o.record_dir.empty());
  EXPECT_TRUE(o.program_dir.empty());
  EXPECT_FALSE(o.scaled_screenshots);
  EXPECT_FALSE(o.ticks);
  EXPECT_EQ(o.polls_per_tick, 1u);
  EXPECT_EQ(o.vbe, machine::VbeKind::present);
  EXPECT_EQ(o.vbe_granularity_kb, 64);
  EXPECT_EQ(o.heap_bytes, 524288u);
  EXPECT_FALSE(o.timeout_seconds);
  // The clock follows the display unless set.
  o.display = host::DisplayKind::none;
  EXPECT_EQ(o.clock_kind(), machine::ClockKind::virtual_clock);
  o.display = host::DisplayKind::window;
  EXPECT_EQ(o.clock_kind(), machine::ClockKind::real);
  o.clock = machine::ClockKind::virtual_clock;
  EXPECT_EQ(o.clock_kind(), machine::ClockKind::virtual_clock);
}

TEST(Options, Accepted) {
  using Check = std::function<bool(const host::MachineOptions&)>;
  struct Case {
    std::string arg;
    Check check;
  } cases[] = {
      {"--display=none", [](auto& o) { return o.display == host::DisplayKind::none; }},
      {"--display=window", [](auto& o) { return o.display == host::DisplayKind::window; }},
      {"--display=terminal", [](auto& o) { return o.display == host::DisplayKind::terminal; }},
      {"--display=auto", [](auto& o) { return o.display == host::DisplayKind::automatic; }},
      {"--keys=a 3:<up>", [](auto& o) { return o.keys.size() == 2 && o.keys[1].not_before_poll == 3; }},
      {"--keys=", [](auto& o) { return o.keys.empty(); }},
      {"--record=out/shots", [](auto& o) { return o.record_dir == "out/shots"; }},
      {"--dir=../pictures", [](auto& o) { return o.program_dir == "../pictures"; }},
      {"--screenshot=scaled", [](auto& o) { return o.scaled_screenshots; }},
      {"--screenshot=exact", [](auto& o) { return !o.scaled_screenshots; }},
      {"--clock=real", [](auto& o) { return o.clock == machine::ClockKind::real; }},
      {"--clock=virtual", [](auto& o) { return o.clock == machine::ClockKind::virtual_clock; }},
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
      {"--vbe=absent", [](auto& o) { return o.vbe == machine::VbeKind::absent; }},
      {"--vbe=no-10f", [](auto& o) { return o.vbe == machine::VbeKind::no_10f; }},
      {"--vbe=no-info", [](auto& o) { return o.vbe == machine::VbeKind::no_info; }},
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
    host::MachineOptions o;
    std::string error;
    EXPECT_TRUE(parse({c.arg}, &o, &error)) << c.arg << ": " << error;
    EXPECT_TRUE(c.check(o)) << c.arg;
  }
}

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
      {"--window=640x480x2", "--window"}, {"--window=640x10", "--window"},
      {"--capture=.gif", "--capture"},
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
    host::MachineOptions o;
    std::string error;
    EXPECT_FALSE(parse({c.arg}, &o, &error)) << c.arg;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.arg << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The words of a refusal, whole: a choice lists its alternatives as its syntax writes them.
TEST(Options, RefusalsSayWhatWasExpected) {
  const std::pair<std::string, std::string> cases[] = {
      {"--aspect=yes", "--aspect: expected on or off, not 'yes'"},
      {"--vbe=maybe", "--vbe: expected present, absent, no-10f or no-info, not 'maybe'"},
      {"--display=tv", "--display: expected auto, window, terminal or none, not 'tv'"},
      {"--screenshot=big", "--screenshot: expected exact or scaled, not 'big'"},
      {"--heap=524289", "--heap: expected 0 to 524288 bytes, not '524289'"},
      {"--capture-frames=0", "--capture-frames: expected 1 to 100000, not '0'"},
      // A capture is a GIF: a name for another format would get a GIF all the same.
      {"--capture=out.png", "--capture: expected a file name ending in .gif, not 'out.png'"},
      {"--capture=gif", "--capture: expected a file name ending in .gif, not 'gif'"},
      {"--help=1", "unknown option '--help' (see --help)"},
      {"--display", "unknown option '--display' (these programs take no arguments; see --help)"},
  };
  for (const auto& [arg, message] : cases) {
    host::MachineOptions o;
    std::string error;
    EXPECT_FALSE(parse({arg}, &o, &error)) << arg;
    EXPECT_EQ(error, message);
  }
}

using testing_support::plain;

std::string read_source_file(const std::string& path) {
  std::ifstream in(std::string(VGAKIT_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// docs/options.md's table is the one generated from the table of options.
TEST(Options, TheOptionsPageHoldsTheGeneratedTable) {
  const std::string page = read_source_file("docs/options.md");
  ASSERT_FALSE(page.empty());
  const std::string table = host::machine_option_table_markdown();
  EXPECT_NE(page.find("\n" + table), std::string::npos)
      << "docs/options.md should hold this table (paste it there):\n" << table;
  // The table is Markdown: one row for each listed option, a cell's '|' escaped.
  EXPECT_NE(table.find("| `--display=auto\\|window\\|terminal\\|none` | where the screen goes |"),
            std::string::npos);
  EXPECT_NE(table.find("| `--help`, `--version` | | |\n"), std::string::npos);
  EXPECT_EQ(table.find("list-kernels"), std::string::npos);
}

// --help names every option a user can give, in this order, each on a line of its own, as
// plain text: the list typed out here, so that an option lost from --help, one it names
// that is not listed here, or a syntax written otherwise shows.
TEST(Options, HelpListsEveryOptionAsPlainText) {
  const char* const options[] = {
      "--display=auto|window|terminal|none", "--keys=SCRIPT", "--keys-out=FILE",
      "--record=DIR", "--record-limit=N", "--screenshot=exact|scaled", "--dir=DIR",
      "--clock=real|virtual", "--ticks=N", "--polls-per-tick=N",
      "--vbe=present|absent|no-10f|no-info", "--vbe-granularity=KB", "--heap=BYTES",
      "--timeout=SECONDS", "--audio=auto|none", "--sound-out=FILE.wav", "--aspect=on|off",
      "--speed=N|max", "--scale=fit|integer",
      "--window=WxH", "--picture=FILE", "--status-note=on|off", "--capture=FILE.gif",
      "--capture-every=N", "--capture-frames=N", "--help, --version"};
  const std::string help = host::usage("program");
  EXPECT_EQ(help.find('`'), std::string::npos);
  size_t at = 0;
  for (const char* option : options) {
    at = help.find("\n  " + std::string(option) + "\n", at);
    ASSERT_NE(at, std::string::npos) << option;
  }
  int named = 0;
  for (size_t line = help.find("\n  --"); line != std::string::npos; line = help.find("\n  --", line + 1))
    ++named;
  EXPECT_EQ(named, int(std::size(options))) << help;
  // A text written with Markdown's backticks reaches --help without them; each default is
  // said once where its option is.
  const std::string plain_help = plain(help);
  EXPECT_NE(plain_help.find("screenshots DIR/0001.png, 0002.png, ..."), std::string::npos);
  EXPECT_NE(plain_help.find("default: virtual with --display=none, else real"),
            std::string::npos);
  EXPECT_NE(plain_help.find("default: 960x720 (960x600 with --aspect=off)"), std::string::npos);
}

// Each option of the table is taken by the parser under its own name, and a value its
// syntax lists as an alternative is accepted.
TEST(Options, EveryRowOfTheTableIsParsed) {
  for (const host::MachineOption& row : host::machine_options()) {
    std::string arg = std::string("--") + row.name;
    if (row.syntax) {
      std::string syntax = row.syntax;
      const bool choice = syntax.find('|') != std::string::npos;
      if (!choice) continue;  // a value of its own kind, covered above
      arg += "=" + syntax.substr(syntax.rfind('|') + 1);
    }
    host::MachineOptions o;
    std::string error;
    EXPECT_TRUE(parse({arg}, &o, &error)) << arg << ": " << error;
  }
}

// The hotkey table of the front ends is the one docs/frontends.md shows.
TEST(Options, HotkeysMatchTheFrontEndsPage) {
  std::ifstream in(std::string(VGAKIT_SOURCE_DIR) + "/docs/frontends.md");
  ASSERT_TRUE(in);
  std::stringstream readme;
  readme << in.rdbuf();
  std::string help = host::usage("program");
  for (const host::HotkeyEntry& h : host::kHotkeys) {
    std::string where = h.window && h.terminal ? "window, terminal" : h.window ? "window" : "terminal";
    std::string row = "| " + std::string(h.keys) + " | " + where + " | " + h.action + " |";
    EXPECT_NE(readme.str().find(row), std::string::npos) << row;
    EXPECT_NE(help.find(std::string("  ") + h.keys + " (" + where + ")"), std::string::npos) << h.keys;
  }
}

}  // namespace
