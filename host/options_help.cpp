// --help's text: the options of the table, the front ends' keys, the key script and the exit
// statuses, as plain text wrapped at 78 columns.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/hotkeys.h"
#include "host/options.h"
#include "machine/keyboard.h"

namespace host {

using namespace ::machine;

namespace {

// Markdown's backticks left out: --help is plain text.
std::string without_backticks(const char* text) {
  // Drops each backtick and keeps what stands between them: "`--ticks`" becomes "--ticks".
  std::string out;
  for (const char* c = text; *c; ++c)
    if (*c != '`') out += *c;
  return out;
}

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
  // Takes one word per pass. Only spaces separate words, so a line break inside `text` would be
  // copied as part of a word and not reset the column.
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    // Column 0 means nothing has been written yet, so the first word gets the indent but no space
    // before it and no line break.
    if (column == 0) {
      out->append(indent, ' ');
      column = indent;
    } else if (column + 1 + word.size() > width) {
      out->push_back('\n');
      out->append(indent, ' ');
      column = indent;
    } else {
      out->push_back(' ');
      ++column;
    }
    *out += word;
    column += word.size();
    // Steps over the space. After the last word this is one past the size, which ends the loop.
    i = end + 1;
  }
  // Added for an empty text too, which would show as a blank line; usage tests for empty texts
  // before it calls.
  out->push_back('\n');
}

}  // namespace

std::span<const OptionHelp> machine_option_help() {
  // The listing as plain text, without Markdown's backticks, built once.
  static const std::vector<std::array<std::string, 3>> texts = [] {
    std::vector<std::array<std::string, 3>> t;
    // Names sharing a row are joined with commas, so the flags without a text read "--help,
    // --version".
    for (const MachineOptionListing& row : machine_option_listing()) {
      std::string names;
      for (const std::string& n : row.names) names += (names.empty() ? "" : ", ") + n;
      t.push_back({names, without_backticks(row.meaning.c_str()),
                   without_backticks(row.fallback.c_str())});
    }
    return t;
  }();
  // OptionHelp holds bare pointers into the strings of `texts`. They stay valid because `texts` is
  // static, is built first and is not changed afterwards. The loop has to bind by reference:
  // pointers into a copy would dangle after each pass.
  static const std::vector<OptionHelp> help = [] {
    std::vector<OptionHelp> list;
    for (const auto& [option, meaning, fallback] : texts)
      list.push_back({option.c_str(), meaning.c_str(), fallback.c_str()});
    return list;
  }();
  return help;
}
// Works like machine_option_help, with owned strings in one static and pointers to them in the
// other. The rows of kTerminalSignalKeys are copied as they stand, since they point at string
// literals.
std::span<const OptionHelp> front_end_key_help() {
  // Built once from the hotkey table, so that the help, the manual page and the front ends
  // name the same keys.
  static const std::vector<std::pair<std::string, std::string>> texts = [] {
    std::vector<std::pair<std::string, std::string>> t;
    for (const HotkeyEntry& h : kHotkeys) {
      // Both flags are tested first, so a key of both front ends is labelled "window, terminal"
      // and not just "window".
      std::string where =
          h.window && h.terminal ? "window, terminal" : h.window ? "window" : "terminal";
      t.emplace_back(std::string(h.keys) + " (" + where + ")", h.action);
    }
    return t;
  }();
  static const std::vector<OptionHelp> help = [] {
    std::vector<OptionHelp> list;
    for (const auto& [keys, meaning] : texts) list.push_back({keys.c_str(), meaning.c_str(), ""});
    for (const OptionHelp& h : kTerminalSignalKeys) list.push_back(h);
    return list;
  }();
  return help;
}

std::string usage(const std::string& program, const ProgramGuide& guide) {
  // The option table writes these two defaults as literal text. Changing a constant stops the
  // build here until the texts are changed with it.
  static_assert(kMaxHeapBytes == 524288, "the help text and README give the heap default");
  static_assert(kDefaultRecordLimit == 1000, "the help text and README give the record limit");
  std::string out = "Usage: " + program + " [MACHINE OPTION...]";
  // The seven spaces match the width of "Usage: ", so the two command lines align. The same test
  // on kernel_list adds the words about --list-kernels to the paragraph below, and a program
  // without kernels shows neither.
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
  for (const OptionHelp& h : machine_option_help()) {
    // The option's line is not wrapped, however long its syntax; only the texts beneath it are,
    // indented by 6.
    out += "  " + std::string(h.option) + "\n";
    // The row of bare flags has neither text and prints as its names alone.
    if (*h.meaning) append_wrapped(&out, h.meaning, 6);
    if (*h.fallback) append_wrapped(&out, std::string("default: ") + h.fallback, 6);
  }
  out += "\nKeys of the front ends (the program does not see them):\n";
  for (const OptionHelp& h : front_end_key_help()) {
    out += "  " + std::string(h.option) + "\n";
    append_wrapped(&out, h.meaning, 6);
  }
  out += "\n";
  // The key names come from key_names(), so this paragraph follows the keyboard's own list; the
  // token forms around it are fixed text and must be kept in step by hand.
  append_wrapped(&out,
                 "Key script: tokens separated by spaces; a token is a printable ASCII "
                 "character other than space, or a name in angle brackets, in any case: " +
                     key_names() +
                     "; N:key holds the key back until the program's N-th keyboard poll; "
                     "down=KEY and up=KEY hold a key and let it go, mouse=X,Y moves the mouse "
                     "to a screen pixel and buttons=N sets its buttons (1 left, 2 right, 4 "
                     "middle).",
                 0);
  out += "\n";
  // These numbers are plain text, tied to no constant here, so a status changed elsewhere has to
  // be changed in this paragraph as well.
  append_wrapped(&out,
                 "Exit status: the program's own; 2 for an unusable option or key script; 124 on "
                 "--timeout; 125 when a headless run waits for a key that the script no longer "
                 "holds; 130 when the user interrupts the run (129 on SIGHUP, 142 on an outside "
                 "SIGALRM, 143 on SIGTERM); 69 when the window loses its display server; 74 "
                 "when the program ended well but --record, --capture, --sound-out or "
                 "--keys-out could not write.",
                 0);
  return out;
}

}  // namespace host
