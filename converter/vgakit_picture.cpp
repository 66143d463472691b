// vgakit-picture INPUT [--out DIR] [--fit=...] [--dither=...] [--background=RRGGBB]:
// converts any picture into the butrscrn.bmp and butr24.bmp the image-filter demos load.
#include <cstdio>
#include <string>

#include "converter/convert.h"

namespace {

const char kUsage[] =
    "Usage: vgakit-picture INPUT [--out DIR] [--fit=contain|cover|stretch]\n"
    "                      [--dither=none|diffusion] [--background=RRGGBB]\n"
    "Converts a picture (PNG, JPEG, GIF, BMP, TGA, PSD, binary PNM; INPUT - reads standard\n"
    "input; up to 64 megapixels, any bit depth, alpha composited on the background) into the\n"
    "two files the image-filter demos load:\n"
    "  DIR/butrscrn.bmp  320 x 200, 256 colours the VGA DAC shows exactly (libimagequant)\n"
    "  DIR/butr24.bmp    160 x 120, 24 bits per pixel\n"
    "  --out DIR         where to write them (made when missing)            default: .\n"
    "  --fit=contain     the whole picture, letterboxed on the background   (default)\n"
    "  --fit=cover       fills the screen, the centre cropped\n"
    "  --fit=stretch     fills the screen, proportions ignored\n"
    "  --dither=diffusion  error diffusion in the 256-colour picture         (default)\n"
    "  --dither=none     nearest palette colour\n"
    "  --background=RRGGBB  behind transparent pixels and the letterbox     default: 000000\n"
    "contain and cover keep the proportions as the screen shows them, each pixel 5 wide by\n"
    "6 high: 320 x 200 fills the 4:3 screen, 160 x 120 shows as 10:9.\n"
    "Exit status: 0 done; 1 the picture could not be read or the files written (one line on\n"
    "standard error; no file is changed); 2 unusable arguments.\n";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vgakit-picture: %s (see --help)\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  converter::Options options;
  std::string input, out = ".";
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value_of = [&](const char* name) -> const char* {
      std::string prefix = std::string(name) + "=";
      return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("vgakit-picture (vgakit) 0.1.0");
      return 0;
    } else if (arg == "--out") {
      if (++i == argc) return usage_error("--out needs a directory");
      out = argv[i];
    } else if (const char* v = value_of("--out")) {
      out = v;
    } else if (const char* v = value_of("--fit")) {
      if (!converter::parse_fit(v, &options.fit))
        return usage_error(std::string("--fit: expected contain, cover or stretch, not '") + v + "'");
    } else if (const char* v = value_of("--dither")) {
      if (!converter::parse_dither(v, &options.dither))
        return usage_error(std::string("--dither: expected none or diffusion, not '") + v + "'");
    } else if (const char* v = value_of("--background")) {
      if (!converter::parse_background(v, &options.background))
        return usage_error(std::string("--background: expected RRGGBB in hex, not '") + v + "'");
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return usage_error("unknown option '" + arg + "'");
    } else {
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
