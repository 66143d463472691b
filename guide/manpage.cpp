// Build-time tool: writes the manual pages from the guide's texts (guide/programs.json) and
// the machine options --help lists: vgakit(7), the page on all of them; PROGRAM(1) for each program,
// whole in itself (what it shows, its keys, the options, its exit statuses); TOOL(1) for
// each tool of the guide. A program or tool added to the guide gets its page here.
//
//   vgakit_manpage DIR
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "guide/guide.h"
#include "host/options.h"

namespace {

// Text for roff: backslashes escaped, option dashes and minus signs as \-, a line that
// would start with a control character protected.
std::string roff(const std::string& text) {
  // Each text goes through here once, before markup is added around it; a second pass would turn
  // the \- of the first into \e-. Neighbours are read from the source text, not from the output,
  // so both dashes of "--out" see each other and become \-\-out, "-1" becomes \-1, and the hyphen
  // of "true-colour" stays plain.
  std::string out;
  bool line_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = c == '\n';
    const char before = i > 0 ? text[i - 1] : '\0';
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\\') out += "\\e";
    else if (c == '-' && (before == '-' || after == '-' || (after >= '0' && after <= '9')))
      out += "\\-";
    else out += c;
  }
  return out;
}


using vgakit::guide::kPrograms;
using vgakit::guide::kProgramCount;
using vgakit::guide::kToolCount;
using vgakit::guide::kTools;
using vgakit::guide::Program;
using vgakit::guide::Tool;

// The macro has to expand to a string literal, as it initialises an array.
const char kVersion[] = VGAKIT_VERSION;

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, which a signed char can hold, hence
  // the cast.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string title(const std::string& name, int section, const std::string& summary) {
  // The empty third argument of .TH is the date; it keeps the version in fourth place. The dash of
  // the NAME line is written as markup because roff() leaves a hyphen between spaces plain. The
  // name and summary come in unescaped.
  return ".TH " + upper(roff(name)) + " " + std::to_string(section) + " \"\" \"vgakit " +
         kVersion + "\" \"vgakit\"\n.SH NAME\n" + roff(name) + " \\- " + roff(summary) + "\n";
}

// "rowedge(1), gradmag1(1), ..." for SEE ALSO, without `self`.
std::string see_also(const std::string& self) {
  std::string out = ".SH SEE ALSO\n";
  std::string sep;
  // The separator is written before an entry, not after it, and a skipped self returns before
  // touching it, so no comma is left over at either end. Its newline puts the next .BR at the
  // start of a line, where roff needs it. .BR joins its arguments without a space: "rowedge (1)"
  // prints as rowedge(1).
  auto add = [&](const std::string& name, int section) {
    if (name == self) return;
    out += sep + ".BR " + roff(name) + " (" + std::to_string(section) + ")";
    sep = ",\n";
  };
  add("vgakit", 7);
  if (self == "vgakit") add("vgakit-kit", 7);
  for (int i = 0; i < kProgramCount; ++i)
    if (!vgakit::guide::is_example(kPrograms[i])) add(kPrograms[i].name, 1);
  for (int i = 0; i < kToolCount; ++i) add(kTools[i].name, 1);
  return out + "\n";
}

std::string machine_options() {
  std::string out = ".SH OPTIONS\nThe options belong to the emulated PC.\n";
  for (const host::OptionHelp& h : host::machine_option_help()) {
    out += ".TP\n.B " + roff(h.option) + "\n";
    // An empty text writes no line, since a blank source line would show as a gap. The .br below
    // keeps the default from being filled into the end of the meaning.
    if (*h.meaning) out += roff(h.meaning) + "\n";
    if (*h.fallback) out += ".br\nDefault: " + roff(h.fallback) + "\n";
  }
  return out;
}

std::string front_end_keys() {
  std::string out =
      ".SH FRONT-END KEYS\n"
      "The window and the terminal keep these keys; the program does not see them.\n";
  for (const host::OptionHelp& h : host::front_end_key_help())
    out += ".TP\n.B " + roff(h.option) + "\n" + roff(h.meaning) + "\n";
  return out;
}

// The table of kernels, and the program's note on how it uses it.
std::string kernels(const Program& program) {
  // Without .nf roff would refill the rows and lose the columns. kernel_list() ends with a
  // newline, so .fi starts a line of its own.
  return ".SH KERNELS\n.nf\n" + roff(vgakit::guide::kernel_list(program)) + ".fi\n";
}

// Plain text, escaped by roff() where a page takes it in; the same holds for the loader's codes.
const char kMachineStatuses[] =
    "2 for an unusable option or key script (one line names the problem; nothing runs); 124 "
    "on --timeout; 125 when a headless run waits for a key that the script no longer holds; "
    "130 when the user interrupts the run (129 on SIGHUP, 142 on an outside SIGALRM, 143 on "
    "SIGTERM); 69 when the window loses its display server; 70 when the "
    "platform itself fails.";

const char kLoaderCodes[] =
    "The picture loader's codes: 1 the file is missing, 2 a bit count it does not read (8 and "
    "24 bits per pixel are read), 3 no room for the pixels (a picture beyond 65535 bytes), 4 no "
    "room for the palette, 5 a header size it does not read (40 and 12 bytes are read). With "
    "--status-note=on one line after the run says what was wrong with the file.";

// Two null tests shape the page. A null kernels drops the second synopsis line, the option's
// paragraph and the KERNELS section together; a null files drops FILES and the loader's codes. The
// option's paragraph has to follow machine_options() directly, as it belongs to the OPTIONS
// section opened there.
std::string program_page(const Program& p) {
  const std::string name = p.name;
  std::string page = title(name, 1, p.summary);
  page += ".SH SYNOPSIS\n.B " + roff(name) + "\n[\\fImachine option\\fR ...]\n";
  if (p.kernels) page += ".br\n.B " + roff(name) + "\n\\fB\\-\\-list\\-kernels\\fR\n";
  page += ".SH DESCRIPTION\n" + roff(p.shows) + "\n.PP\n" + roff(name) +
          " is a DOS program that takes no arguments, on an emulated PC with VGA, the VESA BIOS "
          "Extension, the timer and the BIOS keyboard; the screen goes to a window, to the "
          "terminal, or nowhere (headless).\n"
          ".SH KEYS\n" + roff(p.keys) + "\n";
  page += machine_options();
  if (p.kernels)
    page += ".PP\n\\fB\\-\\-list\\-kernels\\fR prints the table of kernels (below) and how " +
            roff(name) + " uses it.\n";
  page += front_end_keys();
  if (p.kernels) page += kernels(p);
  if (p.files)
    page += ".SH FILES\n.TP\n.B " + roff(p.files) + "\n" +
            roff("read from the --dir directory, else the current one, else among the sample "
                 "pictures installed in share/vgakit beside the program's bin directory. "
                 "--picture=FILE shows any picture instead; vgakit-picture converts one into "
                 "this file.") + "\n";
  page += ".SH EXIT STATUS\n" + roff(p.exit_status) + "\n";
  if (p.files) page += ".PP\n" + roff(kLoaderCodes) + "\n";
  page += ".PP\nThe machine's: " + roff(kMachineStatuses) + "\n";
  // The raw name, not the escaped one: see_also() compares it with the table's names to leave this
  // page out.
  return page + see_also(name);
}

std::string tool_page(const Tool& t) {
  const std::string name = t.name;
  std::string page = title(name, 1, t.summary);
  page += ".SH SYNOPSIS\n.B " + roff(name) + "\n" + roff(t.synopsis) + "\n";
  page += ".SH DESCRIPTION\n" + roff(t.description) + "\n.SH OPTIONS\n";
  for (const vgakit::guide::ToolOption* o = t.options; o->option; ++o)
    page += ".TP\n.B " + roff(o->option) + "\n" + roff(o->meaning) + "\n";
  // These two are added to every tool's page here, so a tool's option table that listed them would
  // show them twice.
  page += ".TP\n.B \\-\\-help\nthis usage\n.TP\n.B \\-\\-version\nthe version\n";
  page += ".SH EXIT STATUS\n" + roff(t.exit_status) + "\n";
  return page + see_also(name);
}

std::string overview_page() {
  // The number of programs is spelled out, so it does not follow the table.
  std::string page = title("vgakit", 7, "eleven DOS/VGA-era graphics programs on an emulated PC");
  page +=
      ".SH SYNOPSIS\n"
      ".I program\n"
      "[\\fImachine option\\fR ...]\n"
      ".br\n"
      ".I program\n"
      "\\fB\\-\\-list\\-kernels\\fR\n"
      ".SH DESCRIPTION\n"
      "Each program is a DOS program that takes no arguments: image filters with 3 x 3 integer\n"
      "kernels, random shape demos and a true-colour fill test, on an emulated PC with VGA,\n"
      "the VESA BIOS Extension, the timer and the BIOS keyboard. The screen goes to a window,\n"
      "to the terminal, or nowhere (headless). The options belong to the machine. Each\n"
      "program has a page of its own.\n"
      ".PP\n"
      "To write programs of your own for the same machine (the DOS-style header, the drawing\n"
      "calls for both screens, the CMake package and pkg-config file of the vgakit-dev\n"
      "package): \\fBvgakit-kit\\fR(7).\n"
      ".SH PROGRAMS\n";
  std::string group;
  for (int i = 0; i < kProgramCount; ++i) {
    const Program& p = kPrograms[i];
    if (vgakit::guide::is_example(p)) continue;
    // A heading is written whenever the group changes, which relies on the programs of a group
    // standing together in the table: groups A, A, B give two headings, A, B, A would give three.
    if (group != p.group) {
      group = p.group;
      page += ".SS " + roff(group) + "\n";
    }
    page += ".TP\n.BR " + std::string(p.name) + " (1)\n" + roff(p.shows) + "\n.br\nKeys: " +
            roff(p.keys) + "\n";
  }
  if (kToolCount > 0) page += ".SH TOOLS\n";
  for (int i = 0; i < kToolCount; ++i)
    page += ".TP\n.BR " + roff(kTools[i].name) + " (1)\n" + roff(kTools[i].summary) + "\n";
  page += machine_options();
  page += ".PP\n\\fB\\-\\-list\\-kernels\\fR, taken by the image filters and the shape demos, "
          "prints the table of kernels below.\n";
  page += front_end_keys();
  // The program's own note on which kernels it shows follows the table in --list-kernels;
  // the page has the table alone.
  const Program none{"", "", "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
  // The initialisers above go by position, so they must follow the order of Program's fields; the
  // fifth, kernels, is null and makes kernel_list() stop after the table.
  page += kernels(none);
  // The 21845 pixels below are the loader's limit of 65535 bytes divided by 3 bytes a pixel; 160 x
  // 120 is 19200.
  page +=
      ".SH FILES\n"
      ".TP\n.B butrscrn.bmp\n"
      "the 256-colour picture of the image filters\n"
      ".TP\n.B butr24.bmp\n"
      "the 24-bit picture of kernelshow (at most 21845 pixels, such as 160 x 120)\n"
      ".PP\n" +
      roff("Each is read from the --dir directory, else the current one, else among the sample "
           "pictures installed in share/vgakit beside the program's bin directory.") + "\n";
  page += ".SH EXIT STATUS\nEach program's own, in its page; the machine's: " +
          roff(kMachineStatuses) + "\n";
  return page + see_also("vgakit");
}

bool write(const std::string& path, const std::string& text) {
  // Binary keeps the line ends as \n on every platform. A failed open is not tested here: it sets
  // the stream's fail state, which good() reports below.
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closed before the test, so that an error in flushing the last buffer counts too.
  out.close();
  if (out.good()) return true;
  std::fprintf(stderr, "vgakit_manpage: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vgakit_manpage DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The directory must exist, as opening a file does not create it. In the loops below write()
  // stands before && ok, so one failed page does not keep the later ones from being written, yet
  // still makes the status 1.
  bool ok = write(dir + "/vgakit.7", overview_page());
  for (int i = 0; i < kProgramCount; ++i)
    if (!vgakit::guide::is_example(kPrograms[i]))
      ok = write(dir + "/" + kPrograms[i].name + ".1", program_page(kPrograms[i])) && ok;
  for (int i = 0; i < kToolCount; ++i)
    ok = write(dir + "/" + kTools[i].name + ".1", tool_page(kTools[i])) && ok;
  return ok ? 0 : 1;
}
