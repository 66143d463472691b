// vgakit-picture INPUT [--out DIR] [--fit=...] [--crop=...] [--dither=...] [--background=RRGGBB]:
// converts any picture into the butrscrn.bmp and butr24.bmp the image-filter demos load.
#include <cstdio>
#include <string>

#include "converter/convert.h"
#include "converter/tool_args.h"
#include "guide/guide.h"
#include "util/printable.h"

// Ends with 0 after a conversion, --help or --version, 1 when the conversion fails and 2 when the
// command line is wrong, so a script can tell the last two apart.
int main(int argc, char** argv) {
  converter::Options options;
  std::string out = ".";
  // Builds the text a callback returns for a refused value: "--crop" and "middle" give "--crop:
  // expected top, centre, bottom, left or right, not 'middle'". The value is escaped because it
  // comes from the command line and goes to the terminal.
  auto expected = [](const char* option, const char* what, const std::string& value) {
    return std::string(option) + ": expected " + what + ", not '" + util::escaped(value) + "'";
  };
  // The callbacks write to the locals above by reference, so those must live as long as this table
  // is used. An option given twice is taken twice: "--out a --out b" leaves "b".
  converter::ToolLine line{
      "vgakit-picture",
      // The usage comes from the guide (guide/programs.json), as the manual page does.
      [] { return vgakit::guide::tool_usage(*vgakit::guide::find_tool("vgakit-picture")); },
      {{"--out", converter::ToolOption::joined_or_apart,
        [&](const std::string& v) {
          // Stored before the check: after "--out=" the directory is empty, but the message
          // returned ends the run before it is used.
          out = v;
          return v.empty() ? std::string("--out needs a directory") : std::string();
        },
        "--out needs a directory"},
       {"--fit", converter::ToolOption::joined,
        [&](const std::string& v) {
          return converter::parse_fit(v, &options.fit)
                     ? std::string()
                     : expected("--fit", "contain, cover or stretch", v);
        }},
       {"--crop", converter::ToolOption::joined,
        [&](const std::string& v) {
          return converter::parse_crop(v, &options.crop)
                     ? std::string()
                     : expected("--crop", "top, centre, bottom, left or right", v);
        }},
       {"--dither", converter::ToolOption::joined,
        [&](const std::string& v) {
          return converter::parse_dither(v, &options.dither)
                     ? std::string()
                     : expected("--dither", "none or diffusion", v);
        }},
       {"--background", converter::ToolOption::joined, [&](const std::string& v) {
          return converter::parse_background(v, &options.background)
                     ? std::string()
                     : expected("--background", "RRGGBB in hex", v);
        }}}};
  std::vector<std::string> inputs;
  int status = converter::parse_tool_line(line, argc, argv, &inputs);
  // Zero must end the run too, since --help and --version return it; only -1 goes on.
  if (status >= 0) return status;
  if (inputs.empty()) return converter::tool_usage_error(line.tool, "which picture? expected INPUT");
  // Only the second input is named, however many follow.
  if (inputs.size() > 1)
    return converter::tool_usage_error(
        line.tool, "one picture at a time, not also '" + util::escaped(inputs[1]) + "'");
  std::string error;
  if (!converter::convert_picture(inputs[0], out, options, &error)) {
    std::fprintf(stderr, "vgakit-picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
