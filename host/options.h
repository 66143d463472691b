// The machine options every program takes: where the screen goes, the key script,
// screenshots, the program's directory, the clock, the VESA BIOS, the heap, the time-out.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/timer.h"
#include "machine/vbe_bios.h"

namespace host {

using namespace ::machine;

// Where the screen goes; web, the page's canvas, only in the browser build, where
// --display=auto chooses it.
enum class DisplayKind { automatic, window, terminal, none, web };

// Conventional memory from the heap's first paragraph to 640 KB.
constexpr uint32_t kMaxHeapBytes = (uint32_t(kHeapEndSeg) - kHeapSeg) * 16;

// Numbered screenshots a recording writes unless --record-limit says otherwise.
constexpr uint32_t kDefaultRecordLimit = 1000;

// The highest --speed=N.
constexpr uint32_t kMaxSpeed = 100000000;

struct MachineOptions {
  DisplayKind display = DisplayKind::automatic;
  std::vector<ScriptedKey> keys;
  std::optional<uint32_t> script_ticks;   // the key script's "ticks=N": --ticks unless given
  std::string keys_out_path;              // --keys-out: the keys the program saw, as a script
  std::string record_dir;                 // empty: no screenshots
  uint32_t record_limit = kDefaultRecordLimit;  // numbered screenshots written at most
  bool scaled_screenshots = false;        // Ctrl+F5: as the window shows it, not the mode's pixels
  std::string program_dir;                // the program's current directory; empty: the process's
  std::optional<ClockKind> clock;         // default: virtual without a display, else real
  std::optional<uint32_t> ticks;          // default: virtual 0, real the host's time of day
  uint32_t polls_per_tick = 1;
  VbeKind vbe = VbeKind::present;
  uint16_t vbe_granularity_kb = 64;
  uint32_t heap_bytes = kMaxHeapBytes;
  std::optional<double> timeout_seconds;  // default: 60 without a display, else none
  bool audio = true;                      // --audio=auto: the speaker plays where it can
  std::string sound_out_path;             // --sound-out: the speaker's sound as a WAV file
  bool aspect = true;                     // window: 4:3 aspect correction
  std::optional<uint32_t> speed;          // keyboard polls a second at most; none: as fast as it goes
  bool integer_scale = false;             // window: whole multiples only
  int window_width = 0, window_height = 0;  // window: the starting size; 0: the default
  // --capture: the screen recorded as an animated GIF (empty: off).
  std::string capture_path;
  uint32_t capture_every = 100;           // headless: a frame every N-th keyboard poll
  uint32_t capture_frames = 600;          // at most this many frames
  // --picture: butrscrn.bmp and butr24.bmp converted from this file (empty: off).
  std::string picture_path;
  // --status-note: a line after the run on a picture loader's status (default: with --picture).
  std::optional<bool> status_note;
  bool help = false;
  bool version = false;
  bool list_kernels = false;  // a program option, taken by the programs that have the list

  ClockKind clock_kind() const;
};

// Parses argv[1..]; on failure returns false with one line naming the problem.
bool parse_options(int argc, char** argv, MachineOptions* options, std::string* error);

// One option's value as its parser sees it, with the checks most options make. Each check
// that refuses says why in `why` ("expected ..., not 'VALUE'") and returns false.
struct OptionValue {
  std::string text;
  const char* syntax;  // the row's, e.g. "on|off"
  std::string* why;

  bool fail(const std::string& expected) const;
  // A decimal count from `low` to `high`.
  bool count(uint64_t low, uint64_t high, uint64_t* out, const std::string& expected) const;
  // The text's place among the syntax's alternatives ("a|b|c"); -1 when it is none of them.
  int choice() const;

  // *out (a number, or an optional one) set to the count.
  template <class Out>
  bool number(Out* out, uint64_t low, uint64_t high, const std::string& expected) const {
    uint64_t n = 0;
    if (!count(low, high, &n, expected)) return false;
    *out = static_cast<uint32_t>(n);
    return true;
  }
  // *out (a value, or an optional one) set to the value standing where the text stands
  // among the syntax's alternatives.
  template <class Out, class T>
  bool choose(Out* out, std::initializer_list<T> values) const {
    const int i = choice();
    if (i < 0 || size_t(i) >= values.size()) return false;
    *out = values.begin()[i];
    return true;
  }
  bool nonempty(std::string* out, const std::string& expected) const {
    if (text.empty()) return fail(expected);
    *out = text;
    return true;
  }
};

// A row of the table of machine options: --NAME=SYNTAX, or the flag --NAME when the syntax
// is null. Backticks in the texts mark names as Markdown shows them.
struct MachineOption {
  const char* name;
  const char* syntax;
  const char* meaning;   // null: not listed (a program option)
  const char* fallback;  // the default; empty for none
  bool (*parse)(const OptionValue& value, MachineOptions* options);
};
std::span<const MachineOption> machine_options();

// The options as --help, the manual page and docs/options.md list them, in Markdown: each
// option with its value's syntax, the flags without a text of their own on one last row.
struct MachineOptionListing {
  std::vector<std::string> names;  // "--display=auto|window|terminal|none"
  std::string meaning;
  std::string fallback;
};
std::vector<MachineOptionListing> machine_option_listing();
// The table of docs/options.md.
std::string machine_option_table_markdown();

// What --help and --list-kernels say about the program itself; empty texts say nothing.
struct ProgramGuide {
  std::string about;         // what it shows and the keys it takes
  std::string kernel_list;   // the text of --list-kernels; empty: the option is refused
  std::vector<std::string> screens;  // a filter demo's screens in order, for its title
  // Each row of keys and what they do: the legend the front ends show (F1).
  std::vector<std::pair<std::string, std::string>> legend;
  // A shape demo's modes, for its title: each key and the mode it leaves the program in (the
  // first: the mode it starts in), and the mode any other key leaves it in.
  std::vector<std::pair<std::string, std::string>> modes;
  std::string other_mode;
};
std::string usage(const std::string& program, const ProgramGuide& guide = {});

// The rows of --help as plain text: the machine options, and the keys the front ends keep
// for themselves.
struct OptionHelp {
  const char* option;
  const char* meaning;
  const char* fallback;  // the default; empty for none
};
std::span<const OptionHelp> machine_option_help();
std::span<const OptionHelp> front_end_key_help();

}  // namespace host
