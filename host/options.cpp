/*
 * Turns the command line into MachineOptions by way of one table, kOptions, which also yields the
 * listing behind the help text and the Markdown table. parse_arguments splits an argument at its
 * first '=', finds the row and calls the row's parser with an OptionValue; the parser checks the
 * text through count, choice and their wrappers and stores the result. A refusal travels back as a
 * string: the check writes the reason, parse_arguments puts the option's name before it, and
 * parse_options escapes the finished line.
 */
#include "host/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/printable.h"

namespace host {

using namespace ::machine;

// Depends on display as it stands at the call: DisplayKind::automatic counts as having a display
// and gives the real clock, so a caller that resolves automatic to none gets a different answer
// before and after. An explicit --clock wins in either case.
ClockKind MachineOptions::clock_kind() const {
  if (clock) return *clock;
  return display == DisplayKind::none ? ClockKind::virtual_clock : ClockKind::real;
}

namespace {

bool parse_uint(const std::string& text, uint64_t max, uint64_t* out) {
  // Nineteen digits are at most 9999999999999999999, below 2^64 (about 1.8e19), so strtoull cannot
  // overflow. The limit counts characters, so leading zeros use it up too.
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
  // *out is written only after every check has passed; a refused text leaves it as it was.
  if (v > max) return false;
  *out = v;
  return true;
}

// The alternatives of a syntax such as "auto|window|terminal|none".
std::vector<std::string> alternatives(const char* syntax) {
  // Starts with one empty entry and opens another at each bar, so "on|off" gives two. The syntax
  // must not be null, which holds because only rows with a syntax get to choice.
  std::vector<std::string> list(1);
  for (const char* c = syntax; *c; ++c) {
    if (*c == '|') list.emplace_back();
    else list.back() += *c;
  }
  return list;
}

}  // namespace

// Returns false without exception, so a check or a row's parser can refuse with a single `return
// v.fail(...)`.
bool OptionValue::fail(const std::string& expected) const {
  *why = expected + ", not '" + text + "'";
  return false;
}

bool OptionValue::count(uint64_t low, uint64_t high, uint64_t* out,
                        const std::string& expected) const {
  // *out is already overwritten when the value turns out to lie below `low`. number passes a local
  // variable for that reason, and the option itself keeps its old value.
  if (parse_uint(text, high, out) && *out >= low) return true;
  return fail(expected);
}

// Compares the whole text, case included: "auto" matches, "Auto" and "aut" do not.
int OptionValue::choice() const {
  const std::vector<std::string> list = alternatives(syntax);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return int(i);
  std::string expected = "expected ";
  // The first entry gets no separator, the last " or ", those between a comma. For "real|virtual"
  // and the value "fast" the reason reads: expected real or virtual, not 'fast'.
  for (size_t i = 0; i < list.size(); ++i)
    expected += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
  fail(expected);
  return -1;
}

namespace {

// A row's parser: the value as given, and the options it sets.
using Given = const OptionValue&;
using Into = MachineOptions*;

// Every machine option, in the order --help lists them. Adding one is adding a row (and its
// field in MachineOptions): the parser, --help, the manual page and docs/options.md's table
// all come from here. In the texts, backticks mark names as Markdown shows them; --help and
// the manual page drop them.
const MachineOption kOptions[] = {
    {"display", "auto|window|terminal|none", "where the screen goes",
     "auto: window when a display server is reachable and the window front end is built, "
     "else terminal when stdout is a terminal, else none",
     [](Given v, Into o) {
       // choose pairs by position, so these values must stand in the order of the syntax string:
       // "window" is entry 1 there and DisplayKind::window is entry 1 here. Reordering one without
       // the other compiles and silently picks the wrong value.
       return v.choose(&o->display, {DisplayKind::automatic, DisplayKind::window,
                                     DisplayKind::terminal, DisplayKind::none});
     }},
    {"keys", "SCRIPT",
     "keystrokes typed ahead of any the user types; a token `ticks=N` among them gives the "
     "tick count at start where `--ticks` does not; `down=KEY` and `up=KEY` hold a key down "
     "and let it go, `mouse=X,Y` moves the mouse to a screen pixel (of 640 x 400 in text "
     "mode, 320 x 200 in the graphics modes) and `buttons=N` sets the buttons held (1 left, 2 "
     "right, 4 middle)",
     "none",
     [](Given v, Into o) {
       // The script parser gets `why` directly and words its own refusal; a tick count in the
       // script goes to script_ticks, apart from the one --ticks sets, so which of them counts
       // does not depend on argument order.
       auto keys = parse_key_script(v.text, v.why, &o->script_ticks);
       if (!keys) return false;
       // Replaces the keys of an earlier --keys rather than adding to them.
       o->keys = std::move(*keys);
       return true;
     }},
    {"keys-out", "FILE",
     "when the run ends, writes the keys the program saw (typed or scripted) to FILE as a key "
     "script, each with the poll it came at and the tick count at start first, so that "
     "`--keys=\"$(cat FILE)\" --display=none` replays the run's screens; only a rate "
     "measured on the real clock and printed (the shape demos' last line) may differ. FILE is "
     "only tried before the run (a run refused before it starts leaves it as it was), written "
     "whole when the run ends (a device or pipe as it is), never through a symbolic link",
     "off", [](Given v, Into o) { return v.nonempty(&o->keys_out_path, "expected a file name"); }},
    {"record", "DIR",
     "screenshots `DIR/0001.png`, `0002.png`, ... one each time the program reads a code from "
     "the keyboard (`getch`), showing the screen before the code is taken; `DIR/exit.png` at "
     "the end. `DIR` is made if need be; it must be empty or hold only an earlier recording "
     "(marked by `DIR/.vgakit-record`), whose screenshots are removed first; anything else "
     "there (a directory named like a screenshot too), another run recording into it, or a "
     "`DIR` that is a symbolic link refuses the run (one line, status 2) and changes nothing "
     "there. Each file is made new, never through a link",
     "off", [](Given v, Into o) { return v.nonempty(&o->record_dir, "expected a directory"); }},
    {"record-limit", "N",
     "write at most N numbered screenshots (0 to 1000000); `DIR/exit.png` is written all the "
     "same",
     "1000",
     [](Given v, Into o) {
       return v.number(&o->record_limit, 0, 1000000, "expected 0 to 1000000 screenshots");
     }},
    {"screenshot", "exact|scaled",
     "Ctrl+F5 in the window: exact, the mode's own pixels (320 x 200, text 640 x 400) with a "
     "pHYs chunk giving their shape on a 4:3 screen; scaled, the picture at the size and shape "
     "the window shows it, for viewers that ignore pHYs",
     "exact", [](Given v, Into o) { return v.choose(&o->scaled_screenshots, {false, true}); }},
    {"dir", "DIR",
     "the program's current directory: the files it opens are looked up there; a picture it "
     "reads that is not there comes from the sample pictures installed with the programs "
     "(`PREFIX/share/vgakit` beside `PREFIX/bin`)",
     "the current directory",
     [](Given v, Into o) { return v.nonempty(&o->program_dir, "expected a directory"); }},
    {"clock", "real|virtual",
     "real: machine time is host time; virtual: machine time is counted from what the program "
     "does (polls, waits for the tick word or the retrace, status reads), so a run repeats exactly",
     "virtual with `--display=none`, else real",
     [](Given v, Into o) {
       // Without this option `clock` stays empty, which is how clock_kind knows to decide from the
       // display.
       return v.choose(&o->clock, {ClockKind::real, ClockKind::virtual_clock});
     }},
    {"ticks", "N", "the tick count at start", "virtual: 0; real: ticks since host midnight",
     [](Given v, Into o) {
       // Ticks run from 0, so the last valid one is kTicksPerDay - 1. The message spells that
       // bound as a literal and has to be changed together with the constant.
       return v.number(&o->ticks, 0, kTicksPerDay - 1, "expected 0 to 1573039");
     }},
    {"polls-per-tick", "N",
     "virtual clock: the tick word advances by one after every N keyboard polls (`kbhit`), "
     "and by one for each `getch` that has to wait",
     "1",
     [](Given v, Into o) {
       return v.number(&o->polls_per_tick, 1, 1000000000, "expected a count from 1");
     }},
    {"vbe", "present|absent|no-10f|no-info",
     "the VESA BIOS answers and sets 0x10F / does not answer / answers but refuses 0x10F / "
     "fails only function 0x4F00",
     "present",
     [](Given v, Into o) {
       return v.choose(&o->vbe,
                       {VbeKind::present, VbeKind::absent, VbeKind::no_10f, VbeKind::no_info});
     }},
    {"vbe-granularity", "KB", "window granularity reported for 0x10F (0 to 64)", "64",
     [](Given v, Into o) {
       // number casts the count to uint32_t and then assigns it to a 16-bit field; the bound of 64
       // keeps that from losing anything. A row with a higher bound must check its field's width.
       return v.number(&o->vbe_granularity_kb, 0, 64, "expected 0 to 64 (KB)");
     }},
    {"heap", "BYTES",
     "the programs' heap; an allocation beyond it fails (each block counts in whole 16-byte "
     "paragraphs)",
     "524288 (conventional memory above the program)",
     [](Given v, Into o) {
       return v.number(&o->heap_bytes, 0, kMaxHeapBytes,
                       "expected 0 to " + std::to_string(kMaxHeapBytes) + " bytes");
     }},
    {"timeout", "SECONDS", "end the run after this much host time, status 124",
     "60 with `--display=none`, else none",
     [](Given v, Into o) {
       char* end = nullptr;
       // strtod sets errno on a range error but does not clear it on success, so a value left by
       // an earlier call would refuse a good number.
       errno = 0;
       double t = std::strtod(v.text.c_str(), &end);
       // *end must be the terminator, so "60s" is refused at the 's', while "1.5" and "1e3" pass.
       // Writing !(t > 0) instead of t <= 0 also refuses NaN, for which both comparisons are
       // false; infinity falls to the upper bound.
       if (v.text.empty() || *end != '\0' || errno != 0 || !(t > 0) || t > 1e7)
         return v.fail("expected a positive number of seconds");
       o->timeout_seconds = t;
       return true;
     }},
    {"audio", "auto|none",
     "the PC speaker: auto, played where the front end can (the window through SDL audio, "
     "the page through Web Audio after the first key or tap), silent headless; none, never "
     "played",
     "auto", [](Given v, Into o) { return v.choose(&o->audio, {true, false}); }},
    {"sound-out", "FILE.wav",
     "writes what the speaker played, from the start of the run to its end, to FILE.wav "
     "(16-bit mono PCM at 44,100 Hz on machine time: a run on the virtual clock gives the same "
     "file every time), whole or not at all; a file that cannot be written is said in one "
     "line, and a run that would have ended with status 0 ends with 74",
     "off", [](Given v, Into o) { return v.nonempty(&o->sound_out_path, "expected a file name"); }},
    {"aspect", "on|off", "window: 4:3 aspect correction", "on",
     [](Given v, Into o) { return v.choose(&o->aspect, {true, false}); }},
    {"speed", "N|max",
     "the machine makes at most N keyboard polls (`kbhit`) a second of host time, sleeping in "
     "between, under either clock (a shape demo then makes at most N passes a second); "
     "Ctrl+F11 and Ctrl+F12 halve and double it while the program runs",
     "max (as fast as the host goes)",
     [](Given v, Into o) {
       uint64_t n = 0;
       // "max" is stored as no limit at all, so --speed=max after --speed=500 lifts the earlier
       // limit. Zero parses as a number but is refused by n > 0.
       if (v.text == "max") o->speed.reset();
       else if (parse_uint(v.text, kMaxSpeed, &n) && n > 0) o->speed = uint32_t(n);
       else
         return v.fail("expected max or a number of keyboard polls a second from 1 to " +
                       std::to_string(kMaxSpeed));
       return true;
     }},
    {"scale", "fit|integer",
     "window: the picture as large as fits, or the largest whole multiple of the mode's rows "
     "that fits (every row equally high)",
     "fit", [](Given v, Into o) { return v.choose(&o->integer_scale, {false, true}); }},
    {"window", "WxH", "window: the starting size in pixels",
     "960x720 (960x600 with `--aspect=off`)",
     [](Given v, Into o) {
       // Splits at the first 'x': "960x720" gives 960 and 720. In "800x600x2" the second part is
       // "600x2", which parse_uint refuses for its letter. With no 'x' at all the test below stops
       // before substr is reached.
       size_t x = v.text.find('x');
       uint64_t w = 0, h = 0;
       if (x == std::string::npos || !parse_uint(v.text.substr(0, x), 16384, &w) ||
           !parse_uint(v.text.substr(x + 1), 16384, &h) || w < 64 || h < 64)
         return v.fail("expected WIDTHxHEIGHT in pixels, 64 to 16384 each");
       // Both fields are set together, after both numbers have passed, so a bad height cannot
       // leave a new width behind. A size of 0 stays free to mean the default, since the least
       // accepted is 64.
       o->window_width = int(w), o->window_height = int(h);
       return true;
     }},
    {"picture", "FILE",
     "the program sees `butrscrn.bmp` and `butr24.bmp` converted from FILE (any picture; as "
     "`vgakit-picture` converts it by default), and every other file as without it",
     "off", [](Given v, Into o) {
       return v.nonempty(&o->picture_path, "expected a picture file");
     }},
    {"status-note", "on|off",
     "after the run, when the exit status is one of the BMP loader's codes (1 to 5) and the "
     "program opened a file to read, one line on stderr says what was wrong with that file",
     "on with `--picture` and from `./run`, else off",
     [](Given v, Into o) { return v.choose(&o->status_note, {true, false}); }},
    {"capture", "FILE.gif",
     "records what the screen shows as an animated GIF, written when the run ends: a frame "
     "each time the front end is handed one (at most 25 a second), headless every N-th "
     "keyboard poll and at each `getch` (held 1 s); pixels recorded as 5:6 in the file, or "
     "with `--screenshot=scaled` every frame 640 x 480, the screen's 4:3",
     "off", [](Given v, Into o) {
       // The capture is always a GIF, so a name that says another format is refused.
       const std::string& t = v.text;
       // The length must exceed 4, so a bare ".gif" is no name. Only the two spellings in one case
       // match: "run.gif" and "run.GIF" pass, "run.Gif" does not.
       const bool gif = t.size() > 4 && (t.compare(t.size() - 4, 4, ".gif") == 0 ||
                                         t.compare(t.size() - 4, 4, ".GIF") == 0);
       if (!gif) return v.fail("expected a file name ending in .gif");
       // The text has at least five characters by now, so this call cannot refuse; it does the
       // storing.
       return v.nonempty(&o->capture_path, "expected a file name");
     }},
    {"capture-every", "N", "`--display=none`: a `--capture` frame every N-th keyboard poll",
     "100",
     [](Given v, Into o) {
       return v.number(&o->capture_every, 1, 1000000000, "expected a count from 1");
     }},
    {"capture-frames", "N",
     "`--capture` stops after N frames (or 64 MB of frames), the run goes on", "600",
     [](Given v, Into o) {
       return v.number(&o->capture_frames, 1, 100000, "expected 1 to 100000");
     }},
    // Flags, without a value; those without a meaning share the last line of the list.
    {"help", nullptr, "", "", [](Given, Into o) { return o->help = true; }},
    {"version", nullptr, "", "", [](Given, Into o) { return o->version = true; }},
    // A program option, taken by the programs that have the list; not a machine option.
    {"list-kernels", nullptr, nullptr, "", [](Given, Into o) { return o->list_kernels = true; }},
};

// A row matches only in its own form: "help" is found as a flag and not with a value, "display"
// only with one. The pointer is into the static table and stays valid for the whole run.
const MachineOption* find_option(const std::string& name, bool with_value) {
  for (const MachineOption& row : kOptions)
    if (row.name == name && (row.syntax != nullptr) == with_value) return &row;
  return nullptr;
}

// Takes the arguments from left to right and stops at the first bad one. Options before it have
// already been stored in *o, so after a failure *o is partly filled. A repeated option is parsed
// again and the later value replaces the earlier.
bool parse_arguments(int argc, char** argv, MachineOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h") arg = "--help";
    // rfind with start 0 can match only at position 0, so this is a prefix test.
    const bool dashes = arg.rfind("--", 0) == 0;
    const size_t eq = arg.find('=');
    // Looks up everything after the dashes, '=' included. "--help=1" therefore finds no flag,
    // falls through to the lookup with a value, and is refused there as unknown option '--help'.
    if (const MachineOption* flag = dashes ? find_option(arg.substr(2), false) : nullptr) {
      // The result can be ignored: a flag's parser assigns true and returns it, and does not look
      // at the value.
      flag->parse(OptionValue{"", "", error}, o);
      continue;
    }
    // Also catches an option that needs a value but came without '=', such as a plain "--display".
    if (!dashes || eq == std::string::npos) {
      *error = "unknown option '" + arg + "' (these programs take no arguments; see --help)";
      return false;
    }
    // The prefix puts any '=' at position 2 or later, so eq - 2 cannot wrap; "--=x" gives an empty
    // name, which no row has. Since eq is the first '=', the value may hold more of them:
    // "--keys=ticks=5" gives the name "keys" and the value "ticks=5".
    const std::string name = arg.substr(2, eq - 2);
    const MachineOption* row = find_option(name, true);
    if (!row) {
      *error = "unknown option '--" + name + "' (see --help)";
      return false;
    }
    // Collected apart from *error so that the option's name can go in front, as in "--aspect:
    // expected on or off, not 'yes'".
    std::string why;
    if (!row->parse(OptionValue{arg.substr(eq + 1), row->syntax, &why}, o)) {
      *error = "--" + name + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

// The single way out for refusals, which quote the user's argument as typed; escaping here covers
// every message, and a new refusal in parse_arguments needs none of its own. On success *error is
// not touched.
bool parse_options(int argc, char** argv, MachineOptions* o, std::string* error) {
  if (parse_arguments(argc, argv, o, error)) return true;
  *error = util::escaped(*error);
  return false;
}

std::span<const MachineOption> machine_options() { return kOptions; }

std::vector<MachineOptionListing> machine_option_listing() {
  std::vector<MachineOptionListing> list;
  std::vector<std::string> bare_flags;
  for (const MachineOption& row : kOptions) {
    // Must come before the next test, which reads the first character of the meaning.
    if (row.meaning == nullptr) continue;
    // Flags with both texts empty, such as --help and --version, are held back for one shared row.
    // A flag given a meaning or a default gets a row of its own in table order.
    if (row.syntax == nullptr && !*row.meaning && !*row.fallback) {
      bare_flags.push_back(std::string("--") + row.name);
      continue;
    }
    std::string option = std::string("--") + row.name;
    if (row.syntax) option += std::string("=") + row.syntax;
    list.push_back({{option}, row.meaning, row.fallback});
  }
  if (!bare_flags.empty()) list.push_back({bare_flags, "", ""});
  return list;
}

std::string machine_option_table_markdown() {
  // A bare bar would end the cell in a Markdown table, so "on|off" becomes "on\|off".
  auto cell = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
  };
  std::string out = "| option | meaning | default |\n|---|---|---|\n";
  for (const MachineOptionListing& row : machine_option_listing()) {
    std::string names;
    for (const std::string& n : row.names) names += (names.empty() ? "`" : ", `") + cell(n) + "`";
    out += "|";
    // An empty text adds just " |", so the row of bare flags comes out as "| `--help`, `--version`
    // | | |" and still has three cells.
    for (const std::string& text : {names, cell(row.meaning), cell(row.fallback)})
      out += text.empty() ? " |" : " " + text + " |";
    out += "\n";
  }
  return out;
}

}  // namespace host
