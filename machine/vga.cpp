/*
 * Holds the adapter's state (mode, video memory, DAC, window position, display start) and turns it
 * into pictures on request. Mode sets, window moves and port writes change that state; nothing is
 * drawn until compose() copies the current state into a Frame, which same_picture() can compare
 * with another. Programs reach video memory through a pointer handed to Memory, so whatever
 * changes the window position must end in show_window(). The beam is not stored: it is worked out
 * from the timer at each call.
 */
#include "machine/vga.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace machine {

namespace {

// The 256-colour palette a mode 0x13 set loads: 16 colours, 16 greys, then 24 hues at three
// saturations and three intensities, then 8 black entries.
std::array<uint8_t, 768> default_palette() {
  std::array<uint8_t, 768> p{};
  static const uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Five levels from the weakest to the strongest component of a hue, per intensity and
  // saturation.
  static const uint8_t ramps[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
  int i = 0;
  for (auto& c : ega) {
    for (int k = 0; k < 3; ++k) p[i * 3 + k] = c[k];
    ++i;
  }
  for (uint8_t g : greys) {
    p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = g;
    ++i;
  }
  for (const auto& intensity : ramps) {
    for (const auto& r : intensity) {
      // Around the colour wheel from blue: one component rises or falls per step.
      for (int h = 0; h < 24; ++h) {
        int red, green, blue;
        // Six segments of four steps. For h = 5 on the first ramp, seg is 1 and step is 1, giving
        // red 63, green 0, blue r[3] = 47. A rising component stops at r[3] and the next segment
        // starts at r[4], so no hue repeats.
        int seg = h / 4, step = h % 4;
        switch (seg) {
          case 0: red = r[step]; green = r[0]; blue = r[4]; break;         // blue -> magenta
          case 1: red = r[4]; green = r[0]; blue = r[4 - step]; break;     // magenta -> red
          case 2: red = r[4]; green = r[step]; blue = r[0]; break;         // red -> yellow
          case 3: red = r[4 - step]; green = r[4]; blue = r[0]; break;     // yellow -> green
          case 4: red = r[0]; green = r[4]; blue = r[step]; break;         // green -> cyan
          default: red = r[0]; green = r[4 - step]; blue = r[4]; break;    // cyan -> blue
        }
        p[i * 3] = uint8_t(red), p[i * 3 + 1] = uint8_t(green), p[i * 3 + 2] = uint8_t(blue);
        ++i;
      }
    }
  }
  return p;  // entries 248..255 stay black
}

}  // namespace

// Video memory is followed by a window's worth of bytes that read 0xFF, for a window
// placed less than 64 KB from its end.
Vga::Vga(Memory& memory, Timer& timer)
    : memory_(memory), timer_(timer),
      vram_(allocate_page_aligned(kVideoMemoryBytes + kWindowBytes)) {
  show_window();
}

// Withdraws the view before vram_ is freed, so Memory has to outlive this object.
Vga::~Vga() { memory_.set_window_view(nullptr); }

void Vga::show_window() {
  // At position 0xF8000 the end is 0x108000, so 0x8000 bytes after video memory are filled again,
  // wiping what the program wrote there through the window.
  const uint32_t end = window_pos_ + kWindowBytes;
  if (end > kVideoMemoryBytes)
    std::memset(vram_.get() + kVideoMemoryBytes, 0xFF, end - kVideoMemoryBytes);
  memory_.set_window_view(vram_.get() + window_pos_);
}

void Vga::set_window_position(uint32_t bytes) {
  // Together with the extra window's worth of allocation, this bound keeps all 64 KB of the view
  // inside the buffer.
  if (bytes >= kVideoMemoryBytes) bytes = kVideoMemoryBytes - 1;
  window_pos_ = bytes;
  show_window();
}

void Vga::set_mode(DisplayMode mode, bool keep_memory) {
  mode_ = mode;
  window_pos_ = 0;
  display_start_ = 0;
  // Loaded even when memory is kept; the other modes leave the DAC as it was.
  if (mode == DisplayMode::indexed320x200) dac_ = default_palette();
  if (!keep_memory) {
    if (mode == DisplayMode::text80x25) {
      // Text cells live in the emulated address space, not in vram_, so a text mode set leaves the
      // graphics bytes alone.
      uint8_t* text = memory_.at(kTextSeg, 0);
      for (int i = 0; i < 80 * 25; ++i) text[i * 2] = ' ', text[i * 2 + 1] = 0x07;
    } else {
      std::memset(vram_.get(), 0, kVideoMemoryBytes);
    }
  }
  // Has to follow the reset of window_pos_, or programs would keep writing through the old view.
  show_window();
  // The BIOS mode field is one byte, which cannot hold 0x10F, so 0x13 stands in for it; VBE
  // function 0x4F03 asks mode() first for that reason.
  memory_.write8(kBiosDataSeg, kVideoModeOff, uint8_t(mode == DisplayMode::rgb320x200 ? 0x13 : uint16_t(mode)));
  memory_.write16(kBiosDataSeg, kCursorPosOff, 0);
}

Beam Vga::beam() {
  const uint32_t in_frame = uint32_t(timer_.display_periods(kDotClockHz) %
                                     (uint64_t(kDotsPerLine) * kLinesPerFrame));
  return {in_frame / kDotsPerLine, in_frame % kDotsPerLine};
}

void Vga::write_port(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      dac_read_index_ = value, dac_read_sub_ = 0, dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = value, dac_write_sub_ = 0, dac_reading_ = false;
      break;
    case 0x3C9:
      // Each component takes effect at once, without waiting for the full triple. The 8-bit index
      // wraps from 255 to 0, so the highest offset is 255 * 3 + 2 = 767.
      dac_[dac_write_index_ * 3 + dac_write_sub_] = value & 0x3F;
      if (++dac_write_sub_ == 3) dac_write_sub_ = 0, ++dac_write_index_;
      break;
    default:
      break;
  }
}

uint8_t Vga::read_port(uint16_t port) {
  switch (port) {
    case 0x3DA: {
      timer_.on_status_read();
      // Bit 3: vertical retrace; bit 0: display disabled, set whenever the beam is outside
      // the shown picture (every line's horizontal blank, and all of the vertical blank).
      const Beam b = beam();
      timer_.on_status_seen(b.in_retrace());
      return uint8_t((b.in_retrace() ? 0x08 : 0) | (b.display_enabled() ? 0 : 0x01));
    }
    case 0x3C7:
      return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9: {
      uint8_t v = dac_[dac_read_index_ * 3 + dac_read_sub_];
      if (++dac_read_sub_ == 3) dac_read_sub_ = 0, ++dac_read_index_;
      return v;
    }
    default:
      return 0xFF;
  }
}

Frame Vga::compose() {
  Frame f;
  f.mode = mode_;
  switch (mode_) {
    case DisplayMode::text80x25: {
      f.width = 80, f.height = 25;
      const uint8_t* text = memory_.at(kTextSeg, 0);
      f.text.resize(80 * 25);
      // Character 0x41 with attribute 0x07 becomes 0x0741.
      for (int i = 0; i < 80 * 25; ++i) f.text[i] = uint16_t(text[i * 2] | (text[i * 2 + 1] << 8));
      f.cursor_col = memory_.read8(kBiosDataSeg, kCursorPosOff);
      f.cursor_row = memory_.read8(kBiosDataSeg, kCursorPosOff + 1);
      break;
    }
    case DisplayMode::indexed320x200: {
      f.width = 320, f.height = 200;
      const uint8_t* v = video_memory();
      f.pixels.assign(v, v + 64000);
      f.dac = dac_;
      break;
    }
    case DisplayMode::rgb320x200: {
      f.width = 320, f.height = 200;
      const uint8_t* v = video_memory() + std::min(display_start_, kVideoMemoryBytes);
      // Bytes left from the display start. A start of 960000 leaves 88576, enough for 29525 whole
      // pixels; the rest stay black from the assign below.
      const uint32_t shown = kVideoMemoryBytes - std::min(display_start_, kVideoMemoryBytes);
      f.pixels.assign(64000 * 3, 0);
      for (uint32_t i = 0; i < 64000 && i * 3 + 2 < shown; ++i) {
        // Video memory holds blue, green, red; a Frame holds red, green, blue.
        f.pixels[i * 3] = v[i * 3 + 2];
        f.pixels[i * 3 + 1] = v[i * 3 + 1];
        f.pixels[i * 3 + 2] = v[i * 3];
      }
      break;
    }
  }
  return f;
}

bool same_picture(const Frame& a, const Frame& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == DisplayMode::text80x25)
    return a.text == b.text && a.cursor_col == b.cursor_col && a.cursor_row == b.cursor_row;
  if (a.pixels != b.pixels) return false;
  // The DAC colours only indexed pixels, so it counts in that mode alone.
  return a.mode != DisplayMode::indexed320x200 || a.dac == b.dac;
}

}  // namespace machine
