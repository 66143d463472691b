#include "machine/mouse.h"

#include <algorithm>
#include <utility>

namespace machine {

namespace {

// The driver's arrow: a pixel is (screen AND screen mask) XOR cursor mask, bit 15 the
// leftmost; its hot spot is the top left corner.
constexpr uint16_t kScreenMask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                      0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                      0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t kCursorMask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                      0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                      0x0600, 0x0300, 0x0300, 0x0000};
constexpr uint8_t kWhite = 0x0F;

bool text_mode(DisplayMode mode) { return mode == DisplayMode::text80x25; }

}  // namespace

ScreenSize mouse_screen_size(DisplayMode mode) {
  return text_mode(mode) ? ScreenSize{640, 400} : ScreenSize{320, 200};
}

void Mouse::reset() {
  x_ = 320, y_ = 100;
  min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  hide_count_ = -1;
  mickeys_x_ = mickeys_y_ = 0;
  clamp();
}

void Mouse::clamp() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
  // In text mode the driver moves by whole character cells (8 of its units each way).
  if (text_mode(mode_)) x_ &= ~7, y_ &= ~7;
}

void Mouse::move_to(int px, int py, ScreenSize size) {
  if (size.width <= 0 || size.height <= 0) size = mouse_screen_size(mode_);  // nothing shown yet
  px = std::clamp(px, 0, size.width - 1);
  py = std::clamp(py, 0, size.height - 1);
  // The driver's coordinates run 0-639 across and 0-199 down whatever the mode: two units a
  // pixel across in the 320-pixel modes, half a unit a pixel down in text mode's 400 lines.
  const int ux = px * 640 / size.width, uy = py * 200 / size.height;
  if (have_pointer_) {
    // Mickeys: one a unit across, two a unit down (8 and 16 for 8 pixels).
    mickeys_x_ += ux - last_ux_;
    mickeys_y_ += 2 * (uy - last_uy_);
  }
  have_pointer_ = true;
  last_ux_ = ux, last_uy_ = uy;
  x_ = ux, y_ = uy;
  clamp();
}

bool Mouse::interrupt(REGPACK& regs) {
  auto range = [](uint16_t a, uint16_t b, int* low, int* high) {
    int lo = int16_t(a), hi = int16_t(b);
    if (lo > hi) std::swap(lo, hi);
    *low = lo, *high = hi;
  };
  switch (regs.r_ax) {
    case 0x0000:  // reset: installed, two buttons
      reset();
      regs.r_ax = 0xFFFF;
      regs.r_bx = 2;
      return true;
    case 0x0001:  // show the cursor
      if (hide_count_ < 0) ++hide_count_;
      return true;
    case 0x0002:  // hide the cursor
      --hide_count_;
      return true;
    case 0x0003:  // buttons and position
      regs.r_bx = buttons_;
      regs.r_cx = uint16_t(x_);
      regs.r_dx = uint16_t(y_);
      return true;
    case 0x0004:  // set the position
      x_ = int16_t(regs.r_cx), y_ = int16_t(regs.r_dx);
      clamp();
      return true;
    case 0x0007:  // horizontal range
      range(regs.r_cx, regs.r_dx, &min_x_, &max_x_);
      clamp();
      return true;
    case 0x0008:  // vertical range
      range(regs.r_cx, regs.r_dx, &min_y_, &max_y_);
      clamp();
      return true;
    case 0x000B:  // motion counters since the last call
      regs.r_cx = uint16_t(int16_t(mickeys_x_));
      regs.r_dx = uint16_t(int16_t(mickeys_y_));
      mickeys_x_ = mickeys_y_ = 0;
      return true;
    default:
      return false;
  }
}

void Mouse::draw_cursor(Frame& frame) const {
  if (!cursor_shown()) return;
  frame.mouse_cursor = true;
  if (frame.mode == DisplayMode::text80x25) {
    // The text cursor: the cell's attribute AND 77h XOR 77h, its character kept.
    const int col = std::clamp(x_ / 8, 0, 79), row = std::clamp(y_ / 8, 0, 24);
    uint16_t& cell = frame.text[size_t(row * 80 + col)];
    const uint8_t attr = uint8_t(((cell >> 8) & 0x77) ^ 0x77);
    cell = uint16_t((cell & 0xFF) | attr << 8);
    return;
  }
  const int left = x_ / 2, top = y_;
  const bool rgb = frame.mode == DisplayMode::rgb320x200;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const int px = left + c, py = top + r;
      if (px >= frame.width || py >= frame.height) continue;
      const bool keep = (kScreenMask[r] >> (15 - c)) & 1, flip = (kCursorMask[r] >> (15 - c)) & 1;
      if (keep && !flip) continue;
      const size_t i = size_t(py * frame.width + px);
      if (rgb) {
        for (int k = 0; k < 3; ++k) {
          uint8_t& v = frame.pixels[i * 3 + size_t(k)];
          v = keep ? uint8_t(~v) : flip ? 0xFF : 0x00;
        }
      } else {
        uint8_t& v = frame.pixels[i];
        v = keep ? uint8_t(v ^ kWhite) : flip ? kWhite : 0x00;
      }
    }
}

}  // namespace machine
