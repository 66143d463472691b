#include "host/capture.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "converter/imagequant.h"
#include "machine/vga.h"
#include "util/printable.h"
#include "host/messages.h"
#include "host/screenshot.h"
#include "util/dac.h"
#include "util/pending_file.h"

namespace pc {

namespace {

// Screens change at most this often in the file (25 a second): smaller files, smooth enough.
constexpr double kFrameInterval = 0.04;
// All modes are shown 4:3: 320 x 200 and 640 x 400 alike have pixels 5 wide by 6 high. The
// GIF records a pixel's width over its height as (byte + 15) / 64: 38 is 0.83.
constexpr uint8_t kAspectByte = 38;

using util::named;

Capture::Image quantised(const RgbImage& rgb) {
  Capture::Image out;
  out.width = rgb.width, out.height = rgb.height;
  imagequant::Settings settings;
  settings.speed = 8;
  settings.dithering = 1.0f;
  imagequant::Result result;
  if (imagequant::quantise(rgb.rgb.data(), rgb.width, rgb.height, settings, &result)) {
    out.pixels = std::move(result.pixels);
    out.palette = std::move(result.palette);
  } else {
    out.palette = {0, 0, 0};  // no palette could be made: a black frame
    out.pixels.assign(size_t(rgb.width) * rgb.height, 0);
  }
  return out;
}

bool same_image(const Capture::Image& a, const Capture::Image& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette;
}

Capture::Image resized(const Capture::Image& in, int width, int height) {
  if (in.width == width && in.height == height) return in;
  Capture::Image out = in;
  out.width = width, out.height = height;
  out.pixels = scaled(in.pixels.data(), in.width, in.height, 1, width, height);
  return out;
}

// Writes the frames; only this function talks to giflib. Each frame after the first that has
// the palette of the one before is written as the rectangle that changed.
bool encode(GifFileType* gif, const std::vector<Capture::Image>& images,
            const std::vector<int>& delays, uint8_t aspect_byte) {
  int width = images.front().width, height = images.front().height;
  EGifSetGifVersion(gif, true);
  gif->AspectByte = aspect_byte;
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK) return false;
  // Loop for ever.
  const uint8_t loop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
    return false;
  for (size_t i = 0; i < images.size(); ++i) {
    const Capture::Image& im = images[i];
    int x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (i > 0 && same_image(im, images[i - 1])) {
      const std::vector<uint8_t>& before = images[i - 1].pixels;
      x0 = width, y0 = height, x1 = 0, y1 = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (im.pixels[size_t(y) * width + x] != before[size_t(y) * width + x])
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y),
            y1 = std::max(y1, y + 1);
      if (x1 == 0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // only the time changed
    }
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delays[i], NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK) return false;
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (size_t c = 0; c * 3 < im.palette.size(); ++c)
      colours[c] = {im.palette[3 * c], im.palette[3 * c + 1], im.palette[3 * c + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = map && EGifPutImageDesc(gif, x0, y0, x1 - x0, y1 - y0, false, map) == GIF_OK;
    GifFreeMapObject(map);
    for (int y = y0; ok && y < y1; ++y) {
      std::vector<GifPixelType> line(im.pixels.begin() + y * width + x0,
                                     im.pixels.begin() + y * width + x1);
      ok = EGifPutLine(gif, line.data(), x1 - x0) == GIF_OK;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool Capture::probe(const std::string& path, std::string* error) {
  // The file the run will write, tried now: a directory at its name, or a directory that
  // takes no new file, refuses the run before it starts.
  struct stat st;
  bool directory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  util::PendingFile trial(path);
  if (directory)
    errno = EISDIR;
  else if (trial.create() >= 0)
    return true;
  *error = "--capture: cannot write " + named(path) + ": " + std::strerror(errno);
  return false;
}

Capture::Capture(std::string path, uint32_t max_frames, bool four_by_three)
    : path_(std::move(path)), max_frames_(max_frames), four_by_three_(four_by_three) {}

Capture::Image Capture::to_image(const Frame& frame) {
  Image out;
  if (frame.mode == DisplayMode::indexed320x200) {
    out.width = frame.width, out.height = frame.height;
    out.pixels = frame.pixels;
    for (uint8_t v : frame.dac) out.palette.push_back(util::dac_to_8bit(v));
    return out;
  }
  RgbImage rgb = render_rgb(frame);
  out.width = rgb.width, out.height = rgb.height;
  size_t n = size_t(rgb.width) * rgb.height;
  out.pixels.resize(n);
  std::unordered_map<uint32_t, uint8_t> index;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &rgb.rgb[3 * i];
    uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    auto [it, added] = index.try_emplace(key, uint8_t(index.size()));
    if (added) {
      if (index.size() > 256) return quantised(rgb);
      out.palette.insert(out.palette.end(), p, p + 3);
    }
    out.pixels[i] = it->second;
  }
  return out;
}

void Capture::add(const Frame& frame, double seconds, double hold, bool paced) {
  if (full_) return;
  if (frame.mode == DisplayMode::text80x25 &&
      std::all_of(frame.text.begin(), frame.text.end(), [](uint16_t cell) {
        uint8_t ch = uint8_t(cell);
        return ch == 0 || ch == ' ' || ch == 0xFF;
      }))
    return;
  if (last_ && same_picture(frame, *last_)) {
    frames_.back().hold = std::max(frames_.back().hold, seconds - frames_.back().start + hold);
    return;
  }
  if (paced && !frames_.empty() && seconds - frames_.back().start < kFrameInterval) return;
  Image image = to_image(frame);
  size_t bytes = image.pixels.size() + image.palette.size();
  if (frames_.size() >= max_frames_ || bytes_ + bytes > kCaptureMaxBytes) {
    full_ = true;
    return;
  }
  bytes_ += bytes;
  frames_.push_back({std::move(image), seconds, hold});
  last_ = frame;
}

bool Capture::finish(double seconds, std::string* error) {
  if (frames_.empty()) {
    *error = "--capture: no frame to write to " + named(path_);
    return false;
  }
  // One size for the file: 640 x 480, or the largest frame's, smaller screens doubled to it
  // (320 x 200 graphics beside 640 x 400 text).
  int width = 640, height = 480;
  if (!four_by_three_) {
    width = 0, height = 0;
    for (const Stored& s : frames_)
      width = std::max(width, s.image.width), height = std::max(height, s.image.height);
  }
  std::vector<Image> images;
  std::vector<int> delays;
  // Each frame lasts until the next starts, its hold, and the shortest delay viewers honour;
  // centiseconds are counted on the whole timeline so that rounding does not add up.
  double t = 0;
  long shown = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    double until = i + 1 < frames_.size() ? frames_[i + 1].start : std::max(seconds, frames_[i].start + 1.0);
    double length = std::max({until - frames_[i].start, frames_[i].hold, kCaptureMinSeconds});
    t += length;
    long end = std::lround(t * 100);
    delays.push_back(int(std::clamp(end - shown, 2L, 65535L)));
    shown = end;
    images.push_back(resized(frames_[i].image, width, height));
  }
  frames_.clear();
  util::PendingFile file(path_);
  file.set_note(message_prefix() + ": --capture: " + named(path_) +
                " lost: the run ended while it was being written\n");
  if (file.create() < 0) {
    *error = "--capture: cannot write " + named(path_) + ": " + std::strerror(errno);
    return false;
  }
  int gif_error = 0;
  errno = 0;
  GifFileType* gif = EGifOpenFileHandle(file.fd(), &gif_error);
  bool ok = gif && encode(gif, images, delays, four_by_three_ ? 0 : kAspectByte);
  int write_errno = errno;
  if (gif) {
    ok = EGifCloseFile(gif, &gif_error) == GIF_OK && ok;
    file.close_file(true);  // giflib closed the descriptor
    if (!write_errno) write_errno = errno;
  }
  if (ok && file.commit()) return true;
  if (ok) write_errno = errno;
  // A failed write or close is the system's reason (a full disk), not giflib's words for it.
  bool system_reason = write_errno && (!gif_error || gif_error == E_GIF_ERR_WRITE_FAILED ||
                                       gif_error == E_GIF_ERR_CLOSE_FAILED);
  *error = "--capture: cannot write " + named(path_) + ": " +
           (system_reason || !gif_error ? std::strerror(write_errno ? write_errno : EIO)
                                        : GifErrorString(gif_error));
  return false;
}

}  // namespace pc
