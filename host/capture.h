// --capture: what the screen shows, recorded as an animated GIF. Each frame becomes a palette
// image (mode 0x13 with its DAC, 0x10F quantised, text mode as rendered) and is written to
// the file as soon as the next one comes, so that memory stays a few frames whatever the
// run's length; the file is written under a temporary name renamed into place at the end.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace host {

using namespace ::machine;

// The finest frame time GIF viewers honour (shorter delays are shown as 1/10 s).
constexpr double kCaptureMinSeconds = 0.02;
// The file holds at most this many bytes of frames (their pixels and palettes before
// compression), whatever the frame limit.
constexpr size_t kCaptureMaxBytes = size_t(64) << 20;

class Capture {
 public:
  // Checks that `path`'s directory takes a new file; false with one line in `error`.
  static bool probe(const std::string& path, std::string* error);

  // `four_by_three`: every frame scaled to 640 x 480, the shape the screen shows (else the
  // mode's own pixels, recorded as 5:6 in the file).
  Capture(std::string path, uint32_t max_frames, bool four_by_three = false);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Adds the screen as it is at `seconds` (host time). A frame like the last one only
  // lengthens it; a blank text screen (DOS before the program draws, a demo's way out) is
  // left out. `hold`: the frame is shown at least this long (a screen a headless run passes
  // at once). `paced`: a front end's frame, taken at most 25 times a second.
  void add(const Frame& frame, double seconds, double hold = 0, bool paced = false);
  // Writes the file, the last frame lasting until `seconds`; false with one line in `error`.
  bool finish(double seconds, std::string* error);

  size_t frames() const { return frames_; }
  // True once a limit stopped the recording.
  bool full() const { return full_; }

  // A frame as the file holds it: palette indices and up to 256 colours (8-bit).
  struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // 3 bytes per colour
  };
  // The screen as a palette image: the DAC for mode 0x13, the rendered colours when there
  // are at most 256, else libimagequant's 256 (dithered).
  static Image to_image(const Frame& frame);

 private:
  struct Stored {
    Image image;
    double start = 0, hold = 0;
  };
  struct Output;  // the GIF being written
  // Writes the frame waiting for its length, which lasts until `until`, on a screen of at
  // least `width` x `height`; false once the file is lost.
  bool write_waiting(double until, int width, int height);
  // The file written again on a screen of `width` x `height`.
  void regrow(int width, int height);
  // The line said should the run end while the file is being written.
  std::string lost_note() const;
  std::string path_;
  uint32_t max_frames_;
  bool four_by_three_;
  // The last frame taken: its length is known only when the next comes, or the run ends.
  std::optional<Stored> waiting_;
  std::unique_ptr<Output> out_;
  size_t frames_ = 0;  // frames taken
  std::optional<Frame> last_;
  size_t bytes_ = 0;
  bool full_ = false;
};

}  // namespace host
