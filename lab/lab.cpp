/*
 * Filters a picture with a 3 x 3 kernel and keeps the figures behind each byte of the result. A
 * picture is read into a Screen and a kernel's text into a Kernel; both then go to the filter,
 * which gives a new Screen, and to the explaining pass, which gives one record a byte. The library
 * works on far pointers, so pixels are copied from the Screen's vector to the programs' heap and
 * back within a call, and no heap pointer outlives it. Printing a pixel needs the records made
 * earlier from that same picture and kernel.
 */
#include "lab/lab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "converter/convert.h"
#include "converter/decode.h"
#include "guide/guide.h"
#include "lib/bmp.h"
#include "lib/filter.h"
#include "lib/filter2.h"
#include "machine/dos_backend.h"
#include "util/dac.h"
#include "util/pending_file.h"
#include "util/printable.h"

namespace vgakit::lab {

namespace {

// The library's pictures live in the programs' heap: the memory and heap alone for the
// length of one call, unless something already answers dos.h (a test's machine). Made
// before the call's pictures, so that they go back to it before it goes.
struct HeapScope {
  // Stays empty when a backend was already there, so the end of the scope then leaves that backend
  // alone.
  std::optional<machine::DosHeap> own;
  HeapScope() {
    if (!machine::has_dos_backend()) own.emplace();
  }
};

using util::named;

// A picture in the heap holding the screen's pixels (and its palette in 256 colours); the
// blocks go back when it goes.
struct HeapPicture {
  // Zeroed, so that Release in the destructor meets no indeterminate pointers when nothing was
  // loaded or allocated.
  Picture p{};
  HeapPicture() = default;
  // A copy would hold the same blocks, and both destructors would release them.
  HeapPicture(const HeapPicture&) = delete;
  HeapPicture& operator=(const HeapPicture&) = delete;
  ~HeapPicture() { Release(p); }
};

// Copies the size and the pixels only; p.palette stays as it was. Pixels are indexed with 16 bits,
// so a picture may hold at most 65536 bytes: 320 x 200 takes 64000, and 160 x 120 at three bytes a
// pixel takes 57600. False when the heap has no room.
bool to_heap(const Screen& s, HeapPicture* h) {
  h->p.x = uint16_t(s.width);
  h->p.y = uint16_t(s.height);
  h->p.picture = far_ptr<uint8_t>(farmalloc(uint32_t(s.pixels.size())));
  if (!h->p.picture) return false;
  for (size_t i = 0; i < s.pixels.size(); ++i) h->p.picture[uint16_t(i)] = s.pixels[i];
  return true;
}

// Copies the pixels out to memory that outlives the heap. The caller gives the size in bytes,
// worked out from the depth, which is not among the values read from p here.
std::vector<uint8_t> from_heap(const Picture& p, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = p.picture[uint16_t(i)];
  return out;
}

// Loads a BMP file through the library's loader; false (and nothing kept) unless it loads
// with `depth` bits a pixel.
bool load_bmp(const std::string& path, int depth, Screen* screen) {
  HeapScope heap;
  HeapPicture h;
  const std::string absolute = std::filesystem::absolute(path).string();
  // LoadedBitCount is asked only after a successful load, as it tells of that load. Nothing has
  // been written to screen yet, and h gives its blocks back on the way out.
  if (LoadBMP(absolute.c_str(), h.p) != 0 || LoadedBitCount() != depth) return false;
  const int bytes = depth / 8;
  screen->width = h.p.x, screen->height = h.p.y, screen->depth = depth;
  screen->pixels = from_heap(h.p, size_t(h.p.x) * h.p.y * bytes);
  screen->palette.fill(0);
  // The 768 entries are 256 colours of three components, widened from the DAC's range to 8 bits.
  // Without a palette the zeros filled in above stay, so a reused Screen keeps no colours of an
  // earlier picture.
  if (depth == 8 && h.p.palette) {
    for (int i = 0; i < 768; ++i) screen->palette[i] = util::dac_to_8bit(h.p.palette[uint16_t(i)]);
  }
  return true;
}

bool starts_as_bmp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[2] = {0, 0};
  // A file shorter than two bytes fails the count and is no BMP.
  const bool bmp = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'B' && magic[1] == 'M';
  std::fclose(f);
  return bmp;
}

// The directory for a temporary file: $TMPDIR when it is one, else /tmp.
std::string temp_directory() {
  const char* dir = std::getenv("TMPDIR");
  struct stat st;
  if (dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  return "/tmp";
}

// `bytes` in a new file of the temporary directory, read by the loader, then removed (on a
// signal that ends the process too).
bool load_bmp_bytes(const std::vector<uint8_t>& bytes, int depth, Screen* screen,
                    std::string* error) {
  const std::string dir = temp_directory();
  util::PendingFile file(dir + "/vgakit-filter.bmp");
  // Set before the file is filled, so that the note is there if a signal comes while it is being
  // written.
  file.set_note("vgakit-filter: the run ended; its temporary file " + named(file.temp()) +
                " removed\n");
  if (!file.fill(bytes.data(), bytes.size())) {
    *error = "cannot write a temporary file in " + named(dir) + ": " + std::strerror(errno);
    return false;
  }
  // Loaded from the temporary name, so abandon has to wait until the loader is done; it runs
  // whether or not the load succeeded.
  const bool loaded = load_bmp(file.temp(), depth, screen);
  file.abandon();
  if (!loaded) *error = "the converted picture could not be read back";
  return loaded;
}

// In the order of a pixel's three bytes in 24 bits.
const char* const kChannelNames[3] = {"red", "green", "blue"};

}  // namespace

// Collects the numbers first and judges their count afterwards: one number without a slash picks a
// kernel of the table, nine before the slash and one after it are one's own. The returns use the
// comma operator to set the error and yield false in one statement.
bool parse_kernel(const std::string& text, Kernel* kernel, std::string* error) {
  std::vector<long> numbers;
  int slash = -1;
  const char* p = text.c_str();
  while (*p) {
    if (*p == ' ' || *p == ',' || *p == '\t') {
      ++p;
    } else if (*p == '/') {
      if (slash >= 0) return *error = "one '/' before the divisor, not two", false;
      // How many numbers came before the slash: 9 in "0 0 0 0 1 0 0 0 0 / 1".
      slash = int(numbers.size());
      ++p;
    } else {
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an old value would look
      // like a failure here.
      errno = 0;
      const long v = std::strtol(p, &end, 10);
      // No digits leave end at p. The message quotes the rest of the text, not one word: "1 x 3"
      // gives 'x 3'. A sign can also begin the next number with no separator, so "1-2" reads as 1
      // and -2.
      if (end == p || errno != 0) return *error = "'" + util::escaped(p) + "' is not a number", false;
      numbers.push_back(v);
      p = end;
    }
  }
  if (slash < 0 && numbers.size() == 1) {
    if (numbers[0] < 0 || numbers[0] >= kKernelCount)
      return *error = "the table's kernels are 0 to 37, not " + std::to_string(numbers[0]), false;
    kernel->number = int(numbers[0]);
    // The table is flat, ten values a kernel: kernel 23 starts at 230 and its divisor is at 239.
    for (int i = 0; i < 10; ++i) kernel->values[i] = Filters[10 * kernel->number + i];
    return true;
  }
  if (slash != 9 || numbers.size() != 10)
    return *error = "expected a kernel number 0 to 37, or nine coefficients, '/' and a divisor",
           false;
  for (int i = 0; i < 10; ++i) {
    // Tested while still a long; after the cast 200 would already have become -56.
    if (numbers[i] < -128 || numbers[i] > 127)
      return *error = std::to_string(numbers[i]) + " is beyond -128 to 127", false;
    kernel->values[i] = int8_t(numbers[i]);
  }
  // The divisor is later used with / and %, which have no result for 0.
  if (numbers[9] == 0) return *error = "the divisor cannot be 0", false;
  // Sends filter() down the plain path and makes kernel_title() say it is the user's own.
  kernel->number = -1;
  return true;
}

// The form parse_kernel reads back. The int8_t values are promoted to int, so they print as
// numbers, not as characters.
std::string kernel_text(const Kernel& kernel) {
  std::string s;
  for (int i = 0; i < 9; ++i) s += std::to_string(kernel.values[i]) + " ";
  return s + "/ " + std::to_string(kernel.values[9]);
}

std::string kernel_title(const Kernel& kernel) {
  // Has to come before the name is looked up, as -1 is no index into the names.
  if (kernel.number < 0) return "your kernel";
  return "kernel " + std::to_string(kernel.number) + " (" +
         guide::kKernelNames[kernel.number] + ")";
}

// Both standard input and a named file are first tried as a BMP of the wanted depth, then
// converted to one in memory and read back by the same loader, so the pixels come from the
// library's loader either way.
bool load_picture(const std::string& path, int depth, Screen* screen, std::string* error) {
  converter::Options options;
  if (path == "-") {
    // Standard input, read whole: a BMP the loader reads as it is, else converted.
    std::vector<uint8_t> bytes, bmp;
    if (!converter::read_input(path, &bytes, error)) return false;
    // A failed first try is no error, only a reason to convert, so its message is dropped.
    std::string ignored;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' &&
        load_bmp_bytes(bytes, depth, screen, &ignored))
      return true;
    converter::RgbImage large, small;
    // Only the size the depth needs is asked for; the other pointer is null.
    if (!converter::fit_bytes(bytes, "standard input", options, depth == 8 ? &large : nullptr,
                              depth == 24 ? &small : nullptr, error))
      return false;
    if (depth == 24) bmp = converter::bmp24(small);
    else if (!converter::screen_bytes(large, options.dither, &bmp, "standard input", error))
      return false;
    if (load_bmp_bytes(bmp, depth, screen, error)) return true;
    *error = "standard input: " + *error;
    return false;
  }
  // Opened only to learn whether it can be, while errno still tells why not.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    *error = named(path) + ": cannot open: " + std::strerror(errno);
    return false;
  }
  // Opening a directory for reading can succeed, so it is ruled out here. A BMP of another bit
  // count fails load_bmp and goes on to be converted.
  if (!std::filesystem::is_directory(path) && starts_as_bmp(path) &&
      load_bmp(path, depth, screen))
    return true;
  // Anything else as vgakit-picture makes it for the programs.
  std::vector<uint8_t> bmp;
  if (depth == 24) {
    converter::RgbImage small;
    if (!converter::fit_picture(path, options, nullptr, &small, error)) return false;
    bmp = converter::bmp24(small);
  } else {
    std::vector<uint8_t> small;
    if (!converter::convert_to_bytes(path, options, &bmp, &small, error)) return false;
  }
  if (!load_bmp_bytes(bmp, depth, screen, error)) {
    *error = named(path) + ": " + *error;
    return false;
  }
  return true;
}

// Returns the source unchanged when an allocation or the filter fails. Size, depth and palette
// come from the source in any case; only the pixels are replaced.
Screen filter(const Screen& source, const Kernel& kernel) {
  Screen out = source;
  HeapScope heap;
  HeapPicture in, done;
  if (!to_heap(source, &in)) return out;
  const uint16_t bpp = uint16_t(source.depth / 8);
  if (kernel.number >= 0) {
    // The filters take the kernel as an offset into the flat table: 230 for kernel 23.
    const uint16_t Filt = uint16_t(10 * kernel.number);
    const int16_t result = bpp == 1 ? vgakit::filter::Filter(in.p, done.p, Filt)
                                    : vgakit::filter2::Filter(in.p, done.p, Filt);
    if (result != 0) return out;
  } else {
    // The block goes straight into done, so its destructor releases it on each return below.
    done.p = {in.p.x, in.p.y, far_ptr<uint8_t>(farmalloc(uint32_t(source.pixels.size()))),
              nullptr};
    if (!done.p.picture || filter_core::apply_kernel(in.p.picture, done.p.picture, in.p.x,
                                                    in.p.y, bpp, kernel.values.data()) != 0)
      return out;
  }
  out.pixels = from_heap(done.p, source.pixels.size());
  return out;
}

// Fills in a border record for each byte, then lets a callback overwrite those the kernel reaches.
// If the heap has no room, the records all stay copies of the source.
std::vector<ByteFigures> explain(const Screen& source, const Kernel& kernel) {
  const int bpp = source.depth / 8;
  std::vector<ByteFigures> figures(source.pixels.size());
  // Every byte starts as a copy of the source (the border); the computed ones are then
  // told by the library's plain path.
  for (size_t i = 0; i < figures.size(); ++i) {
    ByteFigures& f = figures[i];
    f.border = true;
    // With width 160 and three bytes a pixel, byte 487 is in pixel 162: column 2, row 1, channel
    // 1.
    f.steps.x = uint16_t(i / bpp % source.width);
    f.steps.y = uint16_t(i / bpp / source.width);
    f.steps.channel = uint8_t(i % bpp);
    f.steps.stored = source.pixels[i];
  }
  HeapScope heap;
  HeapPicture in;
  if (!to_heap(source, &in)) return figures;
  const far_ptr<uint8_t> dest = far_ptr<uint8_t>(farmalloc(uint32_t(source.pixels.size())));
  if (!dest) return figures;
  // The callback captures nothing, so what it needs travels through the void pointer.
  struct Context {
    std::vector<ByteFigures>* figures;
    int width, bpp;
  } context{&figures, source.width, bpp};
  // Run for the table's kernels as well. The picture in dest is thrown away; the bytes are taken
  // from the steps.
  filter_core::apply_kernel(
      in.p.picture, dest, in.p.x, in.p.y, uint16_t(bpp), kernel.values.data(),
      [](void* c, const filter_core::ByteSteps& steps) {
        const Context& ctx = *static_cast<Context*>(c);
        // The index worked out above, in reverse: column 2, row 1, channel 1 gives (160 + 2) * 3 +
        // 1 = 487.
        ByteFigures& f = (*ctx.figures)[(size_t(steps.y) * ctx.width + steps.x) * ctx.bpp +
                                        steps.channel];
        f.border = false;
        f.steps = steps;
      },
      &context);
  farfree(dest);
  return figures;
}

// Takes i from 0 to 8. A product is at most 128 x 255 = 32640 in size, so nine of them stay far
// inside 32 bits.
int32_t exact_sum(const filter_core::ByteSteps& steps, int i) {
  int32_t sum = 0;
  for (int k = 0; k <= i; ++k) sum += steps.products[k];
  return sum;
}

// The divisor must not be 0. A border byte has no reasons, as nothing was computed for it.
uint8_t reasons(const ByteFigures& f, int divisor) {
  if (f.border) return 0;
  const filter_core::ByteSteps& s = f.steps;
  uint8_t r = 0;
  for (int i = 0; i < 9; ++i) {
    const int32_t before = i == 0 ? 0 : s.sums[i - 1];
    // Each step starts from the sum as stored, so a wrap shows at the step where it happens: 32000
    // + 1000 is 33000, stored as -32536.
    if (before + s.products[i] != s.sums[i]) r |= kWrapped;
  }
  // Compared with zero because the remainder takes the dividend's sign: -7 % 2 is -1.
  if (s.dividend % divisor != 0) r |= kTruncated;
  if (s.quotient < 0) r |= kClamped;
  if (s.quotient > 255) r |= kLowEightBits;
  return r;
}

namespace {

// Declared apart from its body because GCC takes an attribute in this place on a declaration only;
// with it the compiler checks the arguments against the format.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  // Longer text is cut to 255 characters, so names of files and kernels are joined on outside this
  // function.
  char buffer[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(buffer, sizeof buffer, f, args);
  va_end(args);
  return buffer;
}

// One computed byte: the neighbourhood, the products and sums, the division, the rule.
std::string byte_text(const ByteFigures& f, const Kernel& kernel, int depth,
                      const std::string& indent) {
  const filter_core::ByteSteps& s = f.steps;
  const int divisor = kernel.values[9];
  std::string t = indent + (depth == 8 ? "the neighbourhood (palette indices), "
                                       : "the neighbourhood, ");
  // Only computed bytes come here, and they have a neighbour on each side.
  t += format("columns %d to %d, rows %d to %d:\n", s.x - 1, s.x + 1, s.y - 1, s.y + 1);
  for (int r = 0; r < 3; ++r)
    t += indent + format("  %5d %5d %5d\n", s.source[3 * r], s.source[3 * r + 1],
                         s.source[3 * r + 2]);
  t += indent + "the nine products and the signed 16-bit sum after each:\n";
  for (int i = 0; i < 9; ++i) {
    // Product 5 of pixel (10,20) is at (11,20): 5 % 3 - 1 is one column right, 5 / 3 - 1 the same
    // row.
    const std::string at = format("(%d,%d)", s.x + i % 3 - 1, s.y + i / 3 - 1);
    t += indent + format("  %-10s %4d x %3d = %6d   sum %6d", at.c_str(), kernel.values[i],
                         s.source[i], s.products[i], s.sums[i]);
    // Continues from the wrapped sum, unlike exact_sum(), so each wrap is told once, at its own
    // step.
    const int32_t before = i == 0 ? 0 : s.sums[i - 1];
    const int32_t exact = before + s.products[i];
    if (exact != s.sums[i])
      t += format("   wrapped: %d + %d = %d, %s, wraps to %d", before, s.products[i], exact,
                  exact > 32767 ? "above 32767" : "below -32768", s.sums[i]);
    t += "\n";
  }
  // Tested first, as 0 leaves no remainder and would be printed as an ordinary division.
  if (s.dividend == 0) {
    t += indent + "division: the sum is 0, not divided\n";
  } else if (s.dividend % divisor == 0) {
    t += indent + format("division: %d / %d = %d\n", s.dividend, divisor, s.quotient);
  } else {
    t += indent + format("division: %d / %d = %d (%.3f truncated toward zero)\n", s.dividend,
                         divisor, s.quotient, double(s.dividend) / divisor);
  }
  // Zero is counted with the negatives here, while reasons() sets kClamped only below zero, where
  // the stored byte differs from the quotient.
  if (s.quotient <= 0)
    t += indent + format("rule: %d is zero or less, so 0 is stored\n", s.quotient);
  else if (s.quotient > 255)
    t += indent + format("rule: %d is above 255, so its low eight bits are stored: %d\n",
                         s.quotient, s.quotient & 0xFF);
  else
    t += indent + format("rule: %d is 1 to 255, stored as it is\n", s.quotient);
  t += indent + format("stored: %d\n", s.stored);
  return t;
}

}  // namespace

// The point must lie inside the picture; the index is not checked here.
std::string explanation_text(const Screen& source, const Kernel& kernel,
                             const std::vector<ByteFigures>& figures, int x, int y,
                             const std::string& name) {
  const int bpp = source.depth / 8;
  std::string t = format("pixel %d,%d of ", x, y) + named(name) +
                  format(" (%d x %d, %s), ", source.width, source.height,
                         source.depth == 8 ? "256 colours" : "24 bits") +
                  kernel_title(kernel) + ": " + kernel_text(kernel) + "\n";
  // The pixel's records lie side by side, one a channel, so px[c] is channel c.
  const ByteFigures* px = &figures[(size_t(y) * source.width + x) * bpp];
  // The first channel answers for the whole pixel.
  if (px[0].border) {
    t += "on the border: copied from the source, not computed\nstored:";
    for (int c = 0; c < bpp; ++c) t += format(" %d", px[c].steps.stored);
    return t + "\n";
  }
  if (bpp == 1) return t + byte_text(px[0], kernel, 8, "");
  for (int c = 0; c < 3; ++c)
    t += format("channel %d (%s):\n", c, kChannelNames[c]) + byte_text(px[c], kernel, 24, "  ");
  return t + format("stored: %d %d %d\n", px[0].steps.stored, px[1].steps.stored,
                    px[2].steps.stored);
}

}  // namespace vgakit::lab
