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

namespace host {

using namespace ::machine;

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

}  // namespace

// The GIF under way, the only part that talks to giflib: the encoder on the temporary file,
// the size of the file's screen, the last frame written (the next is compared with it), the
// timeline of the delays written, and the reason the file was lost, if it was.
struct Capture::Output {
  explicit Output(const std::string& path) : file(path) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { close_gif(); }

  // Makes the file and writes its screen and loop; false with the reason kept.
  bool start(const std::string& note, int screen_width, int screen_height, uint8_t aspect_byte);
  // Writes `im`, at the screen's size, shown for `delay` centiseconds: the rectangle that
  // changed when it has the palette of the frame before, else the whole screen.
  bool put(Image im, int delay);
  // Ends the file and puts it in place; false with the reason kept.
  bool commit();
  // The file lost: giflib's end written where it can be, the temporary file removed.
  bool lose() {
    if (!write_errno) write_errno = errno;
    close_gif();
    file.abandon();
    lost = true;
    return false;
  }
  bool close_gif() {
    if (!gif) return true;
    errno = 0;
    bool ok = EGifCloseFile(gif, &gif_error) == GIF_OK;
    gif = nullptr;
    file.close_file(true);  // giflib closed the descriptor
    if (!ok && !write_errno) write_errno = errno;
    return ok;
  }
  // One line: the system's reason for a failed write or close (a full disk), not giflib's
  // words for it, unless giflib failed on its own.
  std::string reason(const std::string& path) const {
    bool system_reason = write_errno && (!gif_error || gif_error == E_GIF_ERR_WRITE_FAILED ||
                                         gif_error == E_GIF_ERR_CLOSE_FAILED);
    return "--capture: cannot write " + named(path) + ": " +
           (system_reason || !gif_error ? std::strerror(write_errno ? write_errno : EIO)
                                        : GifErrorString(gif_error));
  }

  util::PendingFile file;
  GifFileType* gif = nullptr;
  int width = 0, height = 0;
  Image previous;
  std::vector<uint16_t> colours;  // the palette length of each frame written
  double seconds = 0;             // the length of the frames written
  long shown = 0;                 // the same in whole centiseconds
  int gif_error = 0, write_errno = 0;
  bool lost = false;
};

bool Capture::Output::start(const std::string& note, int screen_width, int screen_height,
                            uint8_t aspect_byte) {
  width = screen_width, height = screen_height;
  file.set_note(note);
  if (file.create() < 0) return lose();
  errno = 0;
  gif = EGifOpenFileHandle(file.fd(), &gif_error);
  if (!gif) return lose();
  EGifSetGifVersion(gif, true);
  gif->AspectByte = aspect_byte;
  // Loop for ever.
  const uint8_t loop[3] = {1, 0, 0};
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK ||
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
    return lose();
  return true;
}

bool Capture::Output::put(Image im, int delay) {
  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (!colours.empty() && same_image(im, previous)) {
    const std::vector<uint8_t>& before = previous.pixels;
    x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (im.pixels[size_t(y) * width + x] != before[size_t(y) * width + x])
          x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y),
          y1 = std::max(y1, y + 1);
    if (x1 == 0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // only the time changed
  }
  GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK) return lose();
  std::vector<GifColorType> table(256, GifColorType{0, 0, 0});
  for (size_t c = 0; c * 3 < im.palette.size(); ++c)
    table[c] = {im.palette[3 * c], im.palette[3 * c + 1], im.palette[3 * c + 2]};
  ColorMapObject* map = GifMakeMapObject(256, table.data());
  bool ok = map && EGifPutImageDesc(gif, x0, y0, x1 - x0, y1 - y0, false, map) == GIF_OK;
  GifFreeMapObject(map);
  std::vector<GifPixelType> line(size_t(x1 - x0));
  for (int y = y0; ok && y < y1; ++y) {
    std::copy(im.pixels.begin() + y * width + x0, im.pixels.begin() + y * width + x1, line.begin());
    ok = EGifPutLine(gif, line.data(), x1 - x0) == GIF_OK;
  }
  if (!ok) return lose();
  colours.push_back(uint16_t(im.palette.size() / 3));
  previous = std::move(im);
  return true;
}

bool Capture::Output::commit() {
  if (!close_gif()) return lose();
  if (!file.commit()) {
    write_errno = errno;
    return lose();
  }
  return true;
}

Capture::~Capture() = default;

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
  if (full_ || (out_ && out_->lost)) return;
  if (frame.mode == DisplayMode::text80x25 &&
      std::all_of(frame.text.begin(), frame.text.end(), [](uint16_t cell) {
        uint8_t ch = uint8_t(cell);
        return ch == 0 || ch == ' ' || ch == 0xFF;
      }))
    return;
  if (last_ && same_picture(frame, *last_)) {
    waiting_->hold = std::max(waiting_->hold, seconds - waiting_->start + hold);
    return;
  }
  if (paced && waiting_ && seconds - waiting_->start < kFrameInterval) return;
  Image image = to_image(frame);
  size_t bytes = image.pixels.size() + image.palette.size();
  if (frames_ >= max_frames_ || bytes_ + bytes > kCaptureMaxBytes) {
    full_ = true;
    return;
  }
  bytes_ += bytes;
  ++frames_;
  if (waiting_) write_waiting(seconds, image.width, image.height);
  waiting_ = Stored{std::move(image), seconds, hold};
  last_ = frame;
}

bool Capture::write_waiting(double until, int width, int height) {
  const Stored& s = *waiting_;
  // One size for the file: 640 x 480, or the largest frame's, smaller screens doubled to it
  // (320 x 200 graphics beside 640 x 400 text).
  if (four_by_three_) {
    width = 640, height = 480;
  } else {
    width = std::max({width, s.image.width, out_ ? out_->width : 0});
    height = std::max({height, s.image.height, out_ ? out_->height : 0});
  }
  if (!out_) {
    out_ = std::make_unique<Output>(path_);
    out_->start(lost_note(), width, height, four_by_three_ ? 0 : kAspectByte);
  } else if (width > out_->width || height > out_->height) {
    regrow(width, height);
  }
  if (out_->lost) return false;
  // Each frame lasts until the next starts, its hold, and the shortest delay viewers honour;
  // centiseconds are counted on the whole timeline so that rounding does not add up.
  out_->seconds += std::max({until - s.start, s.hold, kCaptureMinSeconds});
  long end = std::lround(out_->seconds * 100);
  int delay = int(std::clamp(end - out_->shown, 2L, 65535L));
  out_->shown = end;
  return out_->put(resized(s.image, out_->width, out_->height), delay);
}

std::string Capture::lost_note() const {
  return message_prefix() + ": --capture: " + named(path_) +
         " lost: the run ended while it was being written\n";
}

// The frames written so far, read back and written again into a new file on the larger
// screen: the run's first text screen after its 320 x 200 graphics. A frame read back,
// composed onto the ones before it, is the frame as it was taken (a rectangle is written only
// where it differs from the frame before), so the new file is the one that would have been
// written had the size been known from the start. Only two sizes are ever taken, so the
// screen grows at most once and the frames read back are all of their own size.
void Capture::regrow(int width, int height) {
  std::unique_ptr<Output> from = std::move(out_);
  out_ = std::make_unique<Output>(path_);
  if (!from->close_gif()) {
    out_->write_errno = from->write_errno, out_->gif_error = from->gif_error;
    out_->lose();
    return;
  }
  if (!out_->start(lost_note(), width, height, kAspectByte)) return;
  from->file.silence();  // the new file says it should the run end now
  int error = 0;
  errno = 0;
  GifFileType* gif = DGifOpenFileName(from->file.temp().c_str(), &error);
  bool ok = gif != nullptr;
  Image frame;
  frame.width = from->width, frame.height = from->height;
  frame.pixels.assign(size_t(frame.width) * frame.height, 0);
  int delay = 0;
  size_t index = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  while (ok && record != TERMINATE_RECORD_TYPE) {
    ok = DGifGetRecordType(gif, &record) == GIF_OK;
    if (ok && record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      ok = DGifGetExtension(gif, &code, &block) == GIF_OK;
      GraphicsControlBlock gcb;
      if (ok && code == GRAPHICS_EXT_FUNC_CODE && block &&
          DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
        delay = gcb.DelayTime;
      while (ok && block) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
    } else if (ok && record == IMAGE_DESC_RECORD_TYPE) {
      ok = DGifGetImageDesc(gif) == GIF_OK && gif->Image.ColorMap && index < from->colours.size();
      const GifImageDesc& d = gif->Image;
      for (int y = 0; ok && y < d.Height; ++y)
        ok = DGifGetLine(gif, &frame.pixels[size_t(d.Top + y) * frame.width + d.Left], d.Width) ==
             GIF_OK;
      if (!ok) break;
      frame.palette.clear();
      for (int c = 0; c < from->colours[index]; ++c) {
        const GifColorType& rgb = d.ColorMap->Colors[c];
        frame.palette.insert(frame.palette.end(), {rgb.Red, rgb.Green, rgb.Blue});
      }
      ++index;
      if (!out_->put(resized(frame, width, height), delay)) break;
    }
  }
  if (gif) DGifCloseFile(gif, &error);
  if (!ok && !out_->lost) out_->lose();
  out_->seconds = from->seconds, out_->shown = from->shown;
}

bool Capture::finish(double seconds, std::string* error) {
  if (out_ && out_->lost) {
    *error = out_->reason(path_);
    return false;
  }
  if (!waiting_) {
    *error = "--capture: no frame to write to " + named(path_);
    return false;
  }
  double until = std::max(seconds, waiting_->start + 1.0);
  bool ok = write_waiting(until, 0, 0) && out_->commit();
  waiting_.reset();
  if (!ok) *error = out_->reason(path_);
  return ok;
}

}  // namespace host
