// The VGA adapter: video memory seen through window A, the DAC, the input status register,
// and the display modes the BIOS sets (text 0x03, 256-colour 0x13, VESA 0x10F).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "machine/memory.h"
#include "machine/timer.h"

namespace machine {

constexpr uint32_t kVideoMemoryBytes = 1u << 20;  // 1 MB
constexpr uint32_t kWindowBytes = 0x10000;
// The display's timing, the VGA's 400-line one in every mode: a 25.175 MHz dot clock, lines
// of 800 dots of which 640 are shown, frames of 449 lines of which 400 are shown, then 12
// lines before the 2 of vertical retrace. That is 31.47 kHz lines and 70.09 Hz frames.
constexpr uint64_t kDotClockHz = 25175000;
constexpr uint32_t kDotsPerLine = 800, kShownDots = 640;
constexpr uint32_t kLinesPerFrame = 449, kShownLines = 400;
constexpr uint32_t kRetraceFirstLine = 412, kRetraceLines = 2;
constexpr double kRefreshHz = double(kDotClockHz) / (kDotsPerLine * kLinesPerFrame);

// Where the beam is in its frame.
struct Beam {
  uint32_t line = 0, dot = 0;
  bool display_enabled() const { return line < kShownLines && dot < kShownDots; }
  bool in_retrace() const {
    return line >= kRetraceFirstLine && line < kRetraceFirstLine + kRetraceLines;
  }
};

enum class DisplayMode : uint16_t { text80x25 = 0x03, indexed320x200 = 0x13, rgb320x200 = 0x10F };

// A composed picture of the screen, as front ends and screenshots see it.
struct Frame {
  DisplayMode mode = DisplayMode::text80x25;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;           // indexed: one byte; rgb: red, green, blue
  std::array<uint8_t, 768> dac{};        // indexed: the DAC, 6-bit values
  std::vector<uint16_t> text;            // text mode: 80 x 25 (attribute << 8 | character)
  int cursor_col = 0, cursor_row = 0;
  bool mouse_cursor = false;             // the mouse driver's cursor is drawn in it
};
// True when the two frames show the same picture.
bool same_picture(const Frame& a, const Frame& b);

class Vga {
 public:
  Vga(Memory& memory, Timer& timer);
  ~Vga();
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Mode set as the BIOS does it: loads what the mode loads (the default palette for 0x13) and,
  // unless `keep_memory` (bit 7 of the BIOS mode number), clears what the mode clears.
  void set_mode(DisplayMode mode, bool keep_memory = false);
  DisplayMode mode() const { return mode_; }

  // Window A position in bytes of video memory: window A is a view of video memory from
  // there, so a move copies nothing. Bytes of the window past the end of video memory read
  // 0xFF after each move; what is written there is not video memory.
  void set_window_position(uint32_t bytes);
  uint32_t window_position() const { return window_pos_; }
  // Where in video memory the shown picture starts, in bytes (VBE 4F07h in 0x10F; a mode
  // set puts it back at 0). The picture's bytes past the end of video memory show black.
  void set_display_start(uint32_t bytes) { display_start_ = bytes; }
  uint32_t display_start() const { return display_start_; }
  // Video memory (kVideoMemoryBytes).
  const uint8_t* video_memory() const { return vram_.get(); }

  void write_port(uint16_t port, uint8_t value);
  uint8_t read_port(uint16_t port);
  Beam beam();
  bool in_retrace() { return beam().in_retrace(); }
  const std::array<uint8_t, 768>& dac() const { return dac_; }

  Frame compose();

 private:
  void show_window();

  Memory& memory_;
  Timer& timer_;
  DisplayMode mode_ = DisplayMode::text80x25;
  PageAlignedBytes vram_;
  uint32_t window_pos_ = 0;
  uint32_t display_start_ = 0;
  std::array<uint8_t, 768> dac_{};
  uint8_t dac_write_index_ = 0, dac_write_sub_ = 0;
  uint8_t dac_read_index_ = 0, dac_read_sub_ = 0;
  bool dac_reading_ = false;
};

}  // namespace machine
