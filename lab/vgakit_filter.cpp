// vgakit-filter INPUT... --kernel=N|"c0 ... c8 / d" [--depth=8|24] [--out DIR | -o FILE.png]
// [--explain=X,Y ...]: any picture through any kernel, as the programs filter it, written as
// PNG; --explain prints how one pixel's bytes came out.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "converter/tool_args.h"
#include "guide/guide.h"
#include "lab/lab.h"
#include "util/printable.h"

namespace {

// Called by libpng with each piece of the file; the io pointer is the vector handed to
// png_set_write_fn, and the pieces are joined in order.
void put_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The screen as PNG bytes: indexed with its palette in 256 colours, RGB in 24 bits.
bool png_bytes(const vgakit::lab::Screen& s, std::vector<uint8_t>* out) {
  // Without error handlers of our own, libpng reports an error by jumping back to the setjmp
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call lands here a second time. Both pointers are set before the
  // setjmp and not changed until the end, so they still hold after the jump. The vector may then
  // contain part of a PNG, which the caller must drop.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, put_bytes, nullptr);
  const bool indexed = s.depth == 8;
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {s.palette[3 * i], s.palette[3 * i + 1], s.palette[3 * i + 2]};
  if (indexed) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  // Rows are packed without padding: 320 bytes for 320 palette indices, 480 for 160 pixels of
  // three bytes.
  const size_t stride = size_t(s.width) * (indexed ? 1 : 3);
  for (int y = 0; y < s.height; ++y)
    png_write_row(png, const_cast<png_bytep>(s.pixels.data() + y * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// "X,Y", each a number of at most 9 digits.
bool parse_point(const std::string& text, int* x, int* y) {
  size_t comma = text.find(',');
  // Refuses a missing comma and an empty number on either side, as in ",5" or "5,".
  if (comma == std::string::npos || comma == 0 || comma + 1 == text.size()) return false;
  // The largest number let through, 999999999, fits an int.
  if (comma > 9 || text.size() - comma - 1 > 9) return false;
  // Digits only, so signs, spaces and a second comma are refused. No coordinate can be negative,
  // and main has only the upper bounds to test.
  for (size_t i = 0; i < text.size(); ++i)
    if (i != comma && (text[i] < '0' || text[i] > '9')) return false;
  *x = int(std::strtol(text.c_str(), nullptr, 10));
  *y = int(std::strtol(text.c_str() + comma + 1, nullptr, 10));
  return true;
}

int usage_error(const std::string& what) {
  return converter::tool_usage_error("vgakit-filter", what);
}

}  // namespace

// Checks the whole command line and names each output before it reads a picture, so a usage error
// leaves nothing half done. After that, a picture that fails is reported and the next one is still
// tried; the exit status remembers the failure.
int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string out_dir, out_file, kernel_arg;
  bool have_kernel = false, list_kernels = false;
  int depth = 8;
  std::vector<std::pair<int, int>> points;
  // Makes the handler of an option that takes a name. A handler returns its error text, empty when
  // the value is accepted. The string is held by pointer, so it has to live until the line is
  // parsed.
  auto needs = [](std::string* into, const char* what) {
    return [into, what](const std::string& v) {
      *into = v;
      return v.empty() ? std::string(what) : std::string();
    };
  };
  converter::ToolLine line{
      "vgakit-filter",
      // The usage comes from the guide (guide/programs.json), as the manual page does.
      [] { return vgakit::guide::tool_usage(*vgakit::guide::find_tool("vgakit-filter")); },
      {{"--list-kernels", converter::ToolOption::none,
        [&](const std::string&) { return list_kernels = true, std::string(); }},
       {"--out", converter::ToolOption::joined_or_apart, needs(&out_dir, "--out needs a name"),
        "--out needs a directory"},
       {"-o", converter::ToolOption::joined_or_apart, needs(&out_file, "-o needs a name"),
        "-o needs a file"},
       {"--kernel", converter::ToolOption::joined,
        [&](const std::string& v) { return kernel_arg = v, have_kernel = true, std::string(); }},
       {"--depth", converter::ToolOption::joined,
        [&](const std::string& v) {
          // The comma operator sets the depth and then returns the empty text that means no error.
          if (v == "8" || v == "24") return depth = std::stoi(v), std::string();
          return "--depth: expected 8 or 24, not '" + util::escaped(v) + "'";
        }},
       {"--explain", converter::ToolOption::joined, [&](const std::string& v) {
          int x = 0, y = 0;
          if (!parse_point(v, &x, &y)) return "--explain: expected X,Y, not '" + util::escaped(v) + "'";
          points.push_back({x, y});
          return std::string();
        }}}};
  // Zero or more is an exit status and ends the run; a negative value means carry on.
  int parsed = converter::parse_tool_line(line, argc, argv, &inputs);
  if (parsed >= 0) return parsed;
  // Comes before the tests for INPUT and --kernel, as the list needs neither.
  if (list_kernels) {
    for (int k = 0; k < kKernelCount; ++k) {
      vgakit::lab::Kernel kernel;
      std::string ignored;
      // Cannot fail, since k stays within the table, so the message is ignored.
      vgakit::lab::parse_kernel(std::to_string(k), &kernel, &ignored);
      std::printf("%2d  %-34s %s\n", k, vgakit::lab::kernel_text(kernel).c_str(),
                  vgakit::guide::kKernelNames[k]);
    }
    return 0;
  }
  if (inputs.empty()) return usage_error("which picture? expected INPUT");
  // The flag tells a missing option from an empty one: "--kernel=" gets past here and is refused
  // by parse_kernel with its own message.
  if (!have_kernel) return usage_error("which kernel? expected --kernel=N or --kernel=\"c0 ... c8 / d\"");
  vgakit::lab::Kernel kernel;
  std::string error;
  if (!vgakit::lab::parse_kernel(kernel_arg, &kernel, &error))
    return usage_error("--kernel: " + error);
  if (!out_file.empty() && !out_dir.empty()) return usage_error("-o or --out, not both");
  if (!out_file.empty() && inputs.size() > 1)
    return usage_error("-o takes one INPUT; several go to --out DIR");
  if (!points.empty() && inputs.size() > 1) return usage_error("--explain takes one INPUT");
  // With --explain and no output option, only text is printed. This has to be settled before the
  // next line fills in out_dir, or it would hold for every run.
  const bool write_files = !out_file.empty() || !out_dir.empty() || points.empty();
  if (out_file.empty() && out_dir.empty()) out_dir = ".";

  // Each INPUT's output file, named from it; two inputs of one name would write one file.
  const std::string suffix = (kernel.number >= 0 ? "-k" + std::to_string(kernel.number) : "-own") +
                             (depth == 24 ? "-24" : "") + ".png";
  std::vector<std::string> outputs;
  std::set<std::string> seen;
  for (const std::string& input : inputs) {
    std::string path = out_file;
    // Standard input's picture is named "stdin".
    std::string stem = input == "-" ? "stdin" : std::filesystem::path(input).stem().string();
    // For kernel 23, "cat.jpg" becomes "./cat-k23.png", or "./cat-k23-24.png" with --depth=24;
    // one's own kernel gives "./cat-own.png".
    if (path.empty()) path = out_dir + "/" + stem + suffix;
    // The extension and directory are dropped from the name, so a/cat.png and b/cat.jpg meet here,
    // as does one INPUT given twice. The paths are compared as text.
    if (!seen.insert(path).second)
      return usage_error("two pictures would both go to '" + util::escaped(path) + "'");
    outputs.push_back(path);
  }
  // With -o out_dir is empty, and no directory is made for the file.
  if (write_files && !out_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    // What counts is whether the directory is there afterwards; ec only adds the reason to the
    // message when it has one.
    if (!std::filesystem::is_directory(out_dir)) {
      std::fprintf(stderr, "vgakit-filter: '%s': cannot make the directory%s\n",
                   util::escaped(out_dir).c_str(), ec ? (": " + ec.message()).c_str() : "");
      return 1;
    }
  }

  // The progress line rewrites itself with terminal codes, so it is kept out of redirected output.
  const bool progress = inputs.size() > 1 && isatty(STDERR_FILENO);
  int status = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const std::string& input = inputs[n];
    if (progress) {
      std::fprintf(stderr, "\r\033[Kvgakit-filter: %zu of %zu: %s", n + 1, inputs.size(),
                   util::escaped(input).c_str());
      std::fflush(stderr);
    }
    // Clears the progress line first, so that the message does not run on from it, and records the
    // failure without ending the loop.
    auto fail = [&](const std::string& line) {
      std::fprintf(stderr, "%svgakit-filter: %s\n", progress ? "\r\033[K" : "", line.c_str());
      status = 1;
    };
    vgakit::lab::Screen source;
    if (!vgakit::lab::load_picture(input, depth, &source, &error)) {
      fail(error);
      continue;
    }
    for (const auto& [x, y] : points) {
      // Points count from 0, so a picture 320 wide takes X from 0 to 319. The test waits until now
      // because the size is known only after loading, and it comes before the filter so that a bad
      // point writes no file. Returning at once skips no other picture, as --explain allows a
      // single INPUT.
      if (x >= source.width || y >= source.height) {
        std::fprintf(stderr, "vgakit-filter: --explain: %d,%d is outside the %d x %d picture\n",
                     x, y, source.width, source.height);
        return 2;
      }
    }
    const vgakit::lab::Screen filtered = vgakit::lab::filter(source, kernel);
    if (!points.empty()) {
      // One run gives the figures of the whole picture, so the points share it.
      const auto figures = vgakit::lab::explain(source, kernel);
      for (const auto& [x, y] : points)
        std::fputs(vgakit::lab::explanation_text(source, kernel, figures, x, y, input).c_str(),
                   stdout);
    }
    if (!write_files) continue;
    std::vector<uint8_t> png;
    // Made whole in memory first, so a failure here leaves no output file begun.
    if (!png_bytes(filtered, &png)) {
      fail("'" + util::escaped(outputs[n]) + "': the PNG could not be made");
      continue;
    }
    if (!converter::write_whole(outputs[n], png, &error, "vgakit-filter")) fail(error);
  }
  // Wipes the last progress line, so the shell's prompt starts on a clear one.
  if (progress) std::fputs("\r\033[K", stderr);
  return status;
}
