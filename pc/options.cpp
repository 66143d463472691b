/*
 * Turns the command line into a MachineOptions and produces the help text for the same options.
 * parse_options is the way in: it has parse_arguments walk the arguments, storing each value
 * straight into the caller's struct, and escapes the message when one is refused. usage lays out
 * the help from the static option table and from front_end_key_help, which derives its rows from
 * kHotkeys, with append_wrapped breaking the lines. The parser never consults the option table, so
 * an option added or changed in one has to be matched by hand in the other.
 */
#include "pc/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/frontend.h"
#include "pc/printable.h"

namespace pc {

// An explicit --clock wins over the display. DisplayKind::automatic is not none, so it gives the
// real clock; the virtual default needs display to hold none already when this is called.
ClockKind MachineOptions::clock_kind() const {
  if (clock) return *clock;
  return display == DisplayKind::none ? ClockKind::virtual_clock : ClockKind::real;
}

namespace {

// Takes decimal digits only and writes *out only on success. The digit check matters because
// strtoull itself accepts leading blanks and a sign, and would turn -1 into a huge number.
// Nineteen digits reach at most 9999999999999999999, below 2^64, so the conversion cannot overflow
// and errno need not be looked at. Leading zeros count towards the length: 007 gives 7, but twenty
// zeros are refused.
bool parse_uint(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > max) return false;
  *out = v;
  return true;
}

// Arguments apply from left to right, so a repeated option keeps its last value. The first bad one
// stops the walk, and the values before it are by then already stored in *o.
bool parse_arguments(int argc, char** argv, MachineOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // These flags are only noted and the walk goes on, so a bad argument after --help still makes
    // the parse fail. They match whole arguments: --help=x gets past here and ends as an unknown
    // option.
    if (arg == "--help" || arg == "-h") { o->help = true; continue; }
    if (arg == "--version") { o->version = true; continue; }
    if (arg == "--list-kernels") { o->list_kernels = true; continue; }
    // The first '=' divides name from value, so the value may hold more of them: --dir=a=b gives
    // dir and a=b.
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) != 0 || eq == std::string::npos) {
      *error = "unknown option '" + arg + "' (these programs take no arguments; see --help)";
      return false;
    }
    // The test above guarantees the two dashes, so eq is at least 2 and eq - 2 cannot wrap. --=x
    // gives an empty name, which falls through to the unknown-option branch.
    std::string name = arg.substr(2, eq - 2), value = arg.substr(eq + 1);
    uint64_t n = 0;
    // Returns false so that a branch can report and leave in one statement. For --aspect=maybe the
    // message reads: --aspect: expected on or off, not 'maybe'.
    auto bad = [&](const std::string& what) {
      *error = "--" + name + ": " + what + ", not '" + value + "'";
      return false;
    };
    if (name == "display") {
      if (value == "auto") o->display = DisplayKind::automatic;
      else if (value == "window") o->display = DisplayKind::window;
      else if (value == "terminal") o->display = DisplayKind::terminal;
      else if (value == "none") o->display = DisplayKind::none;
      else return bad("expected auto, window, terminal or none");
    } else if (name == "keys") {
      // The reason comes from the script parser through *error, and the option's name is put in
      // front of it; bad() would overwrite that reason. A second --keys replaces the first script
      // instead of adding to it.
      auto keys = parse_key_script(value, error);
      if (!keys) {
        *error = "--keys: " + *error;
        return false;
      }
      o->keys = std::move(*keys);
    } else if (name == "record") {
      if (value.empty()) return bad("expected a directory");
      o->record_dir = value;
    } else if (name == "record-limit") {
      // Zero is a valid limit here, unlike for the counts below that also test n == 0. The bound
      // given to parse_uint is what keeps the narrowing cast exact.
      if (!parse_uint(value, 1000000, &n)) return bad("expected 0 to 1000000 screenshots");
      o->record_limit = uint32_t(n);
    } else if (name == "screenshot") {
      if (value == "exact") o->scaled_screenshots = false;
      else if (value == "scaled") o->scaled_screenshots = true;
      else return bad("expected exact or scaled");
    } else if (name == "dir") {
      if (value.empty()) return bad("expected a directory");
      o->program_dir = value;
    } else if (name == "clock") {
      if (value == "real") o->clock = ClockKind::real;
      else if (value == "virtual") o->clock = ClockKind::virtual_clock;
      else return bad("expected real or virtual");
    } else if (name == "ticks") {
      // kTicksPerDay is 0x1800B0, or 1573040, so the last tick of a day is 1573039, the number the
      // message spells out. An explicit 0 differs from an unset value, which leaves the start to
      // the clock's default.
      if (!parse_uint(value, kTicksPerDay - 1, &n)) return bad("expected 0 to 1573039");
      o->ticks = uint32_t(n);
    } else if (name == "polls-per-tick") {
      // The virtual clock divides its poll count by this value, so 0 is refused although
      // parse_uint accepts it.
      if (!parse_uint(value, 1000000000, &n) || n == 0) return bad("expected a count from 1");
      o->polls_per_tick = uint32_t(n);
    } else if (name == "vbe") {
      if (value == "present") o->vbe = VbeKind::present;
      else if (value == "absent") o->vbe = VbeKind::absent;
      else if (value == "no-10f") o->vbe = VbeKind::no_10f;
      else if (value == "no-info") o->vbe = VbeKind::no_info;
      else return bad("expected present, absent, no-10f or no-info");
    } else if (name == "vbe-granularity") {
      if (!parse_uint(value, 64, &n)) return bad("expected 0 to 64 (KB)");
      o->vbe_granularity_kb = uint16_t(n);
    } else if (name == "heap") {
      // The bound is also the default heap size, so this option can only make the heap smaller.
      if (!parse_uint(value, kMaxHeapBytes, &n))
        return bad("expected 0 to " + std::to_string(kMaxHeapBytes) + " bytes");
      o->heap_bytes = uint32_t(n);
    } else if (name == "timeout") {
      char* end = nullptr;
      // strtod sets errno on a range error but does not clear it on success, so a value left from
      // an earlier call would make a good number look bad.
      errno = 0;
      double t = std::strtod(value.c_str(), &end);
      // *end must be the terminator, which refuses trailing text such as 5s. Writing !(t > 0)
      // instead of t <= 0 also catches NaN, for which both comparisons are false, and the upper
      // bound catches infinity. Fractions and exponents pass: 0.5 and 1e3 are both accepted.
      if (value.empty() || *end != '\0' || errno != 0 || !(t > 0) || t > 1e7)
        return bad("expected a positive number of seconds");
      o->timeout_seconds = t;
    } else if (name == "picture") {
      if (value.empty()) return bad("expected a picture file");
      o->picture_path = value;
    } else if (name == "status-note") {
      if (value == "on") o->status_note = true;
      else if (value == "off") o->status_note = false;
      else return bad("expected on or off");
    } else if (name == "capture") {
      if (value.empty()) return bad("expected a file name");
      o->capture_path = value;
    } else if (name == "capture-every") {
      if (!parse_uint(value, 1000000000, &n) || n == 0) return bad("expected a count from 1");
      o->capture_every = uint32_t(n);
    } else if (name == "capture-frames") {
      if (!parse_uint(value, 100000, &n) || n == 0) return bad("expected 1 to 100000");
      o->capture_frames = uint32_t(n);
    } else if (name == "speed") {
      // max empties the optional, so it also cancels an earlier --speed=N. Zero parses as a number
      // but fails the n > 0 test and ends in bad().
      if (value == "max") o->speed.reset();
      else if (parse_uint(value, kMaxSpeed, &n) && n > 0) o->speed = uint32_t(n);
      else return bad("expected max or a number of keyboard polls a second from 1 to " +
                      std::to_string(kMaxSpeed));
    } else if (name == "scale") {
      if (value == "fit") o->integer_scale = false;
      else if (value == "integer") o->integer_scale = true;
      else return bad("expected fit or integer");
    } else if (name == "window") {
      size_t x = value.find('x');
      uint64_t w = 0, h = 0;
      // Splitting at the first x, 960x720 gives 960 and 720; a second x lands in the height, where
      // parse_uint refuses it. The npos test has to come first: without it x + 1 would wrap to 0,
      // both substrings would be the whole value, and a plain 960 would pass as 960x960.
      if (x == std::string::npos || !parse_uint(value.substr(0, x), 16384, &w) ||
          !parse_uint(value.substr(x + 1), 16384, &h) || w < 64 || h < 64)
        return bad("expected WIDTHxHEIGHT in pixels, 64 to 16384 each");
      o->window_width = int(w), o->window_height = int(h);
    } else if (name == "aspect") {
      if (value == "on") o->aspect = true;
      else if (value == "off") o->aspect = false;
      else return bad("expected on or off");
    } else {
      *error = "unknown option '--" + name + "' (see --help)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, MachineOptions* o, std::string* error) {
  // Messages quote arguments as they were typed, so the finished text is escaped here, once,
  // whichever branch wrote it. A branch that escaped its own part would have it done twice.
  if (parse_arguments(argc, argv, o, error)) return true;
  *error = escaped(*error);
  return false;
}

namespace {

// The same table as README.md's "Machine options".
const OptionHelp kOptionHelp[] = {
    {"--display=auto|window|terminal|none", "where the screen goes",
     "auto: window when a display server is reachable and the window front end is built, "
     "else terminal when stdout is a terminal, else none"},
    {"--keys=SCRIPT", "keystrokes typed ahead of any the user types", "none"},
    {"--record=DIR",
     "screenshots DIR/0001.png, 0002.png, ... one each time the program reads a code from the "
     "keyboard (getch), showing the screen before the code is taken; DIR/exit.png at the end. "
     "DIR is made if need be; it must be empty or hold only an earlier recording (marked by "
     "DIR/.vgakit-record), whose screenshots are removed first; anything else there, or another "
     "run recording into it, refuses the run. Each file is made new, never through a link",
     "off"},
    {"--record-limit=N",
     "write at most N numbered screenshots (0 to 1000000); DIR/exit.png is written all the same",
     "1000"},
    {"--screenshot=exact|scaled",
     "Ctrl+F5 in the window: exact, the mode's own pixels (320 x 200, text 640 x 400) with a "
     "pHYs chunk giving their shape on a 4:3 screen; scaled, the picture at the size and shape "
     "the window shows it, for viewers that ignore pHYs",
     "exact"},
    {"--dir=DIR",
     "the program's current directory: the files it opens are looked up there; a picture it "
     "reads that is not there comes from the sample pictures installed with the programs "
     "(PREFIX/share/vgakit beside PREFIX/bin)",
     "the current directory"},
    {"--clock=real|virtual", "real: host time; virtual: deterministic",
     "virtual with --display=none, else real"},
    {"--ticks=N", "the tick count at start", "virtual: 0; real: ticks since host midnight"},
    {"--polls-per-tick=N",
     "virtual clock: the tick word advances by one after every N keyboard polls (kbhit), and "
     "by one for each getch that has to wait; a read of the tick word beyond the 16th since "
     "the last poll counts as a poll, and a read of port 0x3DA as a microsecond",
     "1"},
    {"--vbe=present|absent|no-10f|no-info",
     "the VESA BIOS answers and sets 0x10F / does not answer / answers but refuses 0x10F / "
     "fails only function 0x4F00",
     "present"},
    {"--vbe-granularity=KB", "window granularity reported for 0x10F (0 to 64)", "64"},
    {"--heap=BYTES", "the programs' heap; an allocation beyond it fails (each block counts in "
     "whole 16-byte paragraphs)",
     "524288 (conventional memory above the program)"},
    {"--timeout=SECONDS", "end the run after this much host time, status 124",
     "60 with --display=none, else none"},
    {"--aspect=on|off", "window: 4:3 aspect correction", "on"},
    {"--speed=N|max",
     "the machine makes at most N keyboard polls (kbhit) a second of host time, sleeping "
     "in between, under either clock (a shape demo then makes at most N passes a second); "
     "Ctrl+F11 and Ctrl+F12 halve and double it while the program runs",
     "max (as fast as the host goes)"},
    {"--scale=fit|integer",
     "window: the picture as large as fits, or the largest whole multiple of the mode's rows "
     "that fits (every row equally high)",
     "fit"},
    {"--window=WxH", "window: the starting size in pixels", "960x720 (960x600 with --aspect=off)"},
    {"--picture=FILE",
     "the program sees butrscrn.bmp and butr24.bmp converted from FILE (any picture; as "
     "vgakit-picture converts it by default), and every other file as without it",
     "off"},
    {"--status-note=on|off",
     "after the run, when the exit status is one of the BMP loader's codes (1 to 5) and the "
     "program opened a file to read, one line on stderr says what was wrong with that file",
     "on with --picture and from ./run, else off"},
    {"--capture=FILE.gif",
     "records what the screen shows as an animated GIF, written when the run ends: a frame "
     "each time the front end is handed one (at most 25 a second), headless every N-th "
     "keyboard poll and at each getch (held 1 s); pixels recorded as 5:6 in the file, or with "
     "--screenshot=scaled every frame 640 x 480, the screen's 4:3",
     "off"},
    {"--capture-every=N", "--display=none: a --capture frame every N-th keyboard poll", "100"},
    {"--capture-frames=N",
     "--capture stops after N frames (or 64 MB of frames), the run goes on", "600"},
    {"--help, --version", "", ""},
};

// The terminal's own keys, which stay signals rather than keys; the hotkeys of kHotkeys
// come before them in the help.
const OptionHelp kTerminalSignalKeys[] = {
    {"Ctrl+C (terminal)", "ends the run, status 130 (closing the window does too)", ""},
    {"Ctrl+Z (terminal)", "suspends the run and gives the terminal back; fg takes it again", ""},
};

// Appends `text` wrapped at 78 columns, each line indented by `indent` spaces.
void append_wrapped(std::string* out, const std::string& text, size_t indent) {
  const size_t width = 78;
  size_t column = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Only spaces separate words. A line feed inside the text would be copied as part of a word,
    // and column would then no longer match the output.
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    // Column 0 means nothing has been written yet, so the first word gets the indent but no
    // separating space.
    if (column == 0) {
      out->append(indent, ' ');
      column = indent;
    } else if (column + 1 + word.size() > width) {
      // The 1 in the test is the separating space: at column 70 a word of 7 characters still fits,
      // ending at 78, while one of 8 starts a new line. A word too long for a whole line is not
      // cut and runs past the width.
      out->push_back('\n');
      out->append(indent, ' ');
      column = indent;
    } else {
      out->push_back(' ');
      ++column;
    }
    *out += word;
    column += word.size();
    i = end + 1;
  }
  out->push_back('\n');
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const OptionHelp> machine_option_help() { return kOptionHelp; }
// The OptionHelp rows keep the pointers that c_str() gives, so the strings need an owner that
// lasts as long as the rows. texts is that owner, and it must be complete before help is built: a
// vector that grows moves its strings, and a short string may keep its characters inside the
// object, so pointers taken earlier would dangle.
std::span<const OptionHelp> front_end_key_help() {
  // Built once from the hotkey table, so that the help, the manual page and the front ends
  // name the same keys.
  static const std::vector<std::pair<std::string, std::string>> texts = [] {
    std::vector<std::pair<std::string, std::string>> t;
    for (const HotkeyEntry& h : kHotkeys) {
      std::string where =
          h.window && h.terminal ? "window, terminal" : h.window ? "window" : "terminal";
      t.emplace_back(std::string(h.keys) + " (" + where + ")", h.action);
    }
    return t;
  }();
  static const std::vector<OptionHelp> help = [] {
    std::vector<OptionHelp> list;
    for (const auto& [keys, meaning] : texts) list.push_back({keys.c_str(), meaning.c_str(), ""});
    // These rows already name their place in the label, so they are copied as they are, after the
    // hotkeys.
    for (const OptionHelp& h : kTerminalSignalKeys) list.push_back(h);
    return list;
  }();
  return help;
}

std::string usage(const std::string& program, const ProgramGuide& guide) {
  // The option table spells out 524288 and 1000 inside string literals, which cannot follow the
  // constants. A change to either constant stops the build here until the texts are brought into
  // line.
  static_assert(kMaxHeapBytes == 524288, "the help text and README give the heap default");
  static_assert(kDefaultRecordLimit == 1000, "the help text and README give the record limit");
  std::string out = "Usage: " + program + " [MACHINE OPTION...]";
  // Seven spaces, the length of "Usage: ", put the second form under the first. An empty
  // kernel_list leaves --list-kernels out both here and in the sentence below.
  if (!guide.kernel_list.empty()) out += "\n       " + program + " --list-kernels";
  out += "\n";
  if (!guide.about.empty()) {
    append_wrapped(&out, guide.about, 0);
    out += "\n";
  }
  append_wrapped(&out,
                 std::string("A DOS program on vgakit's emulated PC. The program takes no "
                             "arguments") +
                     (guide.kernel_list.empty() ? "" : " but --list-kernels, which lists its kernels") +
                     "; these options belong to the machine it runs on.",
                 0);
  out += "\n";
  for (const OptionHelp& h : kOptionHelp) {
    out += "  " + std::string(h.option) + "\n";
    // The row for --help and --version has empty strings in both fields. append_wrapped ends even
    // an empty text with a line feed, so without these tests that row would be followed by blank
    // lines.
    if (*h.meaning) append_wrapped(&out, h.meaning, 6);
    if (*h.fallback) append_wrapped(&out, std::string("default: ") + h.fallback, 6);
  }
  out += "\nKeys of the front ends (the program does not see them):\n";
  // Every fallback in this list is empty, so only the meaning is printed.
  for (const OptionHelp& h : front_end_key_help()) {
    out += "  " + std::string(h.option) + "\n";
    append_wrapped(&out, h.meaning, 6);
  }
  out += "\n";
  append_wrapped(&out,
                 "Key script: tokens separated by spaces; a token is a printable ASCII "
                 "character other than space, or a name in angle brackets, in any case: " +
                     key_names() +
                     "; N:key holds the key back until the program's N-th keyboard poll.",
                 0);
  out += "\n";
  append_wrapped(&out,
                 "Exit status: the program's own; 2 for an unusable option or key script; 124 on "
                 "--timeout; 125 when a headless run waits for a key that the script no longer "
                 "holds; 130 when the user interrupts the run (129 on SIGHUP, 143 on SIGTERM).",
                 0);
  return out;
}

}  // namespace pc
