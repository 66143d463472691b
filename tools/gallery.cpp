// Build-time tool: the gallery in docs/, made from the programs themselves. Each program runs
// headless (--display=none --record) on the sample images with the key script of its guide
// entry; the screenshot the guide names becomes docs/PROGRAM.png. kernelshow's 39 screens,
// cut to the picture and labelled with the kernel's number and name in the BIOS 8 x 8 font,
// become the contact sheet docs/kernels.png. Every file is an indexed PNG: the screen's own
// colours when there are 256 or fewer, else a libimagequant palette.
//
//   makegallery BIN_DIR ASSETS_DIR OUT_DIR
#include <omp.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "converter/imagequant.h"
#include "guide/guide.h"
#include "machine/console.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue per pixel, top row first
};

struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // red, green, blue per entry
};

// The working directory of the runs, removed however the tool ends.
fs::path g_work;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "makegallery: %s\n", what.c_str());
  std::error_code ignored;
  if (!g_work.empty()) fs::remove_all(g_work, ignored);
  std::exit(1);
}

// Reads a --record screenshot (indexed or RGB, 8 bits) as RGB.
Rgb read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path.string() + ": " + image.message);
  image.format = PNG_FORMAT_RGB;
  Rgb out{int(image.width), int(image.height), {}};
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
    fail(path.string() + ": " + image.message);
  return out;
}

void write_png(const Indexed& img, const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) fail("cannot write " + path.string());
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  const int colours = int(img.palette.size() / 3);
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(static_cast<size_t>(colours));
  for (int i = 0; i < colours; ++i)
    palette[size_t(i)] = {img.palette[size_t(i) * 3], img.palette[size_t(i) * 3 + 1],
                          img.palette[size_t(i) * 3 + 2]};
  png_set_PLTE(png, info, palette.data(), colours);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < img.height; ++y)
    png_write_row(png, img.pixels.data() + size_t(y) * size_t(img.width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) fail("cannot write " + path.string());
}

// The picture with a palette: its own colours in ascending order when it has 256 or fewer,
// else 256 chosen by libimagequant, without dithering (which would only grow the files).
Indexed to_indexed(const Rgb& img) {
  const size_t n = size_t(img.width) * size_t(img.height);
  Indexed out{img.width, img.height, std::vector<uint8_t>(n), {}};
  std::map<uint32_t, int> colours;
  for (size_t i = 0; i < n && colours.size() <= 256; ++i)
    colours[uint32_t(img.rgb[i * 3]) << 16 | uint32_t(img.rgb[i * 3 + 1]) << 8 | img.rgb[i * 3 + 2]];
  if (colours.size() <= 256) {
    int index = 0;
    for (auto& [colour, at] : colours) {
      at = index++;
      out.palette.insert(out.palette.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
    }
    for (size_t i = 0; i < n; ++i)
      out.pixels[i] = uint8_t(colours[uint32_t(img.rgb[i * 3]) << 16 |
                                      uint32_t(img.rgb[i * 3 + 1]) << 8 | img.rgb[i * 3 + 2]]);
    return out;
  }
  imagequant::Settings settings;
  settings.speed = 1;
  imagequant::Result result;
  if (!imagequant::quantise(img.rgb.data(), img.width, img.height, settings, &result))
    fail("libimagequant failed");
  out.pixels = std::move(result.pixels);
  out.palette = std::move(result.palette);
  return out;
}

// Runs BIN_DIR/program headless in a fresh copy of the sample images with `keys`; returns the
// directory of its screenshots. The run must end with status 0.
fs::path run(const fs::path& bin, const fs::path& assets, const fs::path& work,
             const std::string& program, const std::string& keys) {
  fs::path dir = work / program;
  fs::create_directories(dir);
  for (const auto& file : fs::directory_iterator(assets))
    fs::copy_file(file.path(), dir / file.path().filename(), fs::copy_options::overwrite_existing);
  std::string exe = (bin / program).string(), keys_arg = "--keys=" + keys;
  std::vector<char*> argv = {exe.data(), const_cast<char*>("--display=none"),
                             const_cast<char*>("--record=record"), keys_arg.data(), nullptr};
  pid_t pid = fork();
  if (pid < 0) fail("cannot start " + exe);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // The programs' own output (a rate line) is not the gallery's.
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(exe + " --keys='" + keys + "' ended with " +
         (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status))) +
         " instead of 0");
  return dir / "record";
}

// Copies the w x h pixels at (0, 0) of `from` to (x, y) of `to`.
void paste(const Rgb& from, int w, int h, Rgb* to, int x, int y) {
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u)
      for (int c = 0; c < 3; ++c)
        to->rgb[(size_t(y + v) * size_t(to->width) + size_t(x + u)) * 3 + size_t(c)] =
            from.rgb[(size_t(v) * size_t(from.width) + size_t(u)) * 3 + size_t(c)];
}

// Draws `text` in the BIOS 8 x 8 font, light grey, from (x, y).
void draw_text(Rgb* to, int x, int y, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = machine::font8x8(uint8_t(text[i]));
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u)
        if (glyph[v] & (0x80 >> u)) {
          size_t at = (size_t(y + v) * size_t(to->width) + size_t(x) + i * 8 + size_t(u)) * 3;
          to->rgb[at] = to->rgb[at + 1] = to->rgb[at + 2] = 0xC0;
        }
  }
}

// `text` in lines of at most `columns` characters, broken at spaces.
std::vector<std::string> wrap(const std::string& text, size_t columns) {
  std::vector<std::string> lines(1);
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > columns) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    i = end + 1;
  }
  return lines;
}

// kernelshow's first screen and one per kernel, each cut to the 160 x 120 picture at (0, 0),
// with "N name" under it (the first: "butr24.bmp").
Rgb contact_sheet(const fs::path& record) {
  constexpr int kPictureW = 160, kPictureH = 120, kColumns = 8, kLabelLines = 3;
  constexpr int kGap = 8, kCellW = kPictureW + kGap, kCellH = kPictureH + 4 + kLabelLines * 9 + kGap;
  constexpr int kTiles = kKernelCount + 1;
  constexpr int kRows = (kTiles + kColumns - 1) / kColumns;
  Rgb sheet{kColumns * kCellW + kGap, kRows * kCellH + kGap, {}};
  sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 0);
  for (int tile = 0; tile < kTiles; ++tile) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", tile + 1);
    Rgb screen = read_png(record / name);
    const int x = kGap + tile % kColumns * kCellW, y = kGap + tile / kColumns * kCellH;
    paste(screen, kPictureW, kPictureH, &sheet, x, y);
    std::string label = tile == 0 ? "butr24.bmp"
                                  : std::to_string(tile - 1) + " " + vgakit::guide::kKernelNames[tile - 1];
    std::vector<std::string> lines = wrap(label, kPictureW / 8);
    if (lines.size() > size_t(kLabelLines)) fail("the label '" + label + "' needs more lines");
    for (size_t l = 0; l < lines.size(); ++l)
      draw_text(&sheet, x, y + kPictureH + 4 + int(l) * 9, lines[l]);
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: makegallery BIN_DIR ASSETS_DIR OUT_DIR\n");
    return 2;
  }
  // libimagequant's threads would sum in an order of their own: one thread, the same palette
  // on every host.
  omp_set_num_threads(1);
  const fs::path bin = fs::absolute(argv[1]), assets = fs::absolute(argv[2]), out = argv[3];
  fs::create_directories(out);
  char work_template[] = "/tmp/vgakit-gallery-XXXXXX";
  if (!mkdtemp(work_template)) fail("cannot make a working directory");
  g_work = work_template;
  const fs::path work = g_work;

  for (int i = 0; i < vgakit::guide::kProgramCount; ++i) {
    const vgakit::guide::Program& p = vgakit::guide::kPrograms[i];
    fs::path record = run(bin, assets, work, p.name, p.gallery_keys ? p.gallery_keys : "");
    write_png(to_indexed(read_png(record / (std::string(p.gallery_screen) + ".png"))),
              out / (std::string(p.name) + ".png"));
  }
  std::string every_screen;
  for (int k = 0; k <= kKernelCount; ++k) every_screen += k ? " <space>" : "<space>";
  fs::path record = run(bin, assets, work / "sheet", "kernelshow", every_screen);
  write_png(to_indexed(contact_sheet(record)), out / "kernels.png");

  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
