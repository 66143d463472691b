// vgakit-picture INPUT [--out DIR] [--fit=...] [--crop=...] [--dither=...] [--background=RRGGBB]:
// converts any picture into the butrscrn.bmp and butr24.bmp the image-filter demos load.
#include <cstdio>
#include <string>

#include "converter/convert.h"
#include "guide/guide.h"

namespace {

// Prints one line to standard error and returns 2 for main to hand on as the exit status; a failed
// conversion ends with 1 instead.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "vgakit-picture: %s (see --help)\n", what.c_str());
  return 2;
}

}  // namespace

// Nothing is converted until the whole command line has parsed. A repeated option overwrites the
// earlier one, and --help or --version ends the program before later arguments are looked at.
int main(int argc, char** argv) {
  converter::Options options;
  std::string input, out = ".";
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Gives the text after NAME= when arg starts with it, else null: --fit=cover yields cover. An
    // empty value is still non-null, so --out= counts as given and is refused after the loop.
    auto value_of = [&](const char* name) -> const char* {
      std::string prefix = std::string(name) + "=";
      return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (arg == "--help" || arg == "-h") {
      // The usage comes from the guide (guide/programs.json), as the manual page does.
      const vgakit::guide::Tool* tool = vgakit::guide::find_tool("vgakit-picture");
      std::fputs(vgakit::guide::tool_usage(*tool).c_str(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("vgakit-picture (vgakit) " VGAKIT_VERSION);
      return 0;
    } else if (arg == "--out") {
      // The next argument is the directory whatever it looks like, even with a leading dash.
      if (++i == argc) return usage_error("--out needs a directory");
      out = argv[i];
    } else if (const char* v = value_of("--out")) {
      out = v;
    } else if (const char* v = value_of("--fit")) {
      if (!converter::parse_fit(v, &options.fit))
        return usage_error(std::string("--fit: expected contain, cover or stretch, not '") + v + "'");
    } else if (const char* v = value_of("--crop")) {
      if (!converter::parse_crop(v, &options.crop))
        return usage_error(std::string("--crop: expected top, centre, bottom, left or right, not '") + v + "'");
    } else if (const char* v = value_of("--dither")) {
      if (!converter::parse_dither(v, &options.dither))
        return usage_error(std::string("--dither: expected none or diffusion, not '") + v + "'");
    } else if (const char* v = value_of("--background")) {
      if (!converter::parse_background(v, &options.background))
        return usage_error(std::string("--background: expected RRGGBB in hex, not '") + v + "'");
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      // An option written without its = lands here too, such as a bare --fit; a lone - does not
      // and is taken as the picture.
      return usage_error("unknown option '" + arg + "'");
    } else {
      // The argument after -- is the picture even if it starts with a dash; options may still
      // follow it.
      if (arg == "--" && i + 1 < argc) arg = argv[++i];
      if (have_input) return usage_error("one picture at a time, not also '" + arg + "'");
      input = arg, have_input = true;
    }
  }
  if (!have_input) return usage_error("which picture? expected INPUT");
  if (out.empty()) return usage_error("--out needs a directory");
  std::string error;
  if (!converter::convert_picture(input, out, options, &error)) {
    std::fprintf(stderr, "vgakit-picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
