// Build-time tool: writes the manual page vgakit(7) from the guide's texts (what each
// program shows, its keys, the kernels) and the machine options --help lists.
//
//   vgakit_manpage OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "guide/guide.h"
#include "pc/options.h"

namespace {

// Text for roff: backslashes escaped, option dashes and minus signs as \-, a line that
// would start with a control character protected.
std::string roff(const std::string& text) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vgakit_manpage OUTPUT\n");
    return 2;
  }
  std::string page =
      ".TH VGAKIT 7 \"\" \"vgakit 0.1.0\" \"vgakit\"\n"
      ".SH NAME\n"
      "vgakit \\- eleven DOS/VGA-era graphics programs on an emulated PC\n"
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
      "to the terminal, or nowhere (headless). The options belong to the machine.\n"
      ".SH PROGRAMS\n";
  std::string group;
  for (int i = 0; i < vgakit::guide::kProgramCount; ++i) {
    const vgakit::guide::Program& p = vgakit::guide::kPrograms[i];
    if (group != p.group) {
      group = p.group;
      page += ".SS " + roff(group) + "\n";
    }
    page += ".TP\n.B " + std::string(p.name) + "\n" + roff(p.shows) + "\n.br\nKeys: " +
            roff(p.keys) + "\n";
  }
  page += ".SH MACHINE OPTIONS\n";
  for (const pc::OptionHelp& h : pc::machine_option_help()) {
    page += ".TP\n.B " + roff(h.option) + "\n";
    if (*h.meaning) page += roff(h.meaning) + "\n";
    if (*h.fallback) page += ".br\nDefault: " + roff(h.fallback) + "\n";
  }
  page += ".PP\n\\fB\\-\\-list\\-kernels\\fR, taken by the image filters and the shape demos, "
          "prints the table of kernels below.\n"
          ".SH FRONT-END KEYS\n"
          "The window and the terminal keep these keys; the program does not see them.\n";
  for (const pc::OptionHelp& h : pc::front_end_key_help())
    page += ".TP\n.B " + roff(h.option) + "\n" + roff(h.meaning) + "\n";
  // The program's own note on which kernels it shows follows the table in --list-kernels;
  // the page has the table alone.
  const vgakit::guide::Program none{"", "", "", "", nullptr, nullptr, nullptr};
  page += ".SH KERNELS\n.nf\n" + roff(vgakit::guide::kernel_list(none)) + ".fi\n";
  page +=
      ".SH FILES\n"
      ".TP\n.B butrscrn.bmp\n"
      "the 256-colour picture of the image filters, read from the current directory\n"
      ".TP\n.B butr24.bmp\n"
      "the 24-bit picture of kernelshow (at most 21845 pixels, such as 160 x 120)\n"
      ".SH EXIT STATUS\n"
      "The program's own (each program's in the README); 2 for an unusable option or key "
      "script; 124 on \\-\\-timeout; 125 when a headless run waits for a key that the script no "
      "longer holds; 130 when the user interrupts the run (129 on SIGHUP, 143 on SIGTERM).\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << page;
  return out.good() ? 0 : 1;
}
