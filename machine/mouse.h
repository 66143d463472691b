// The mouse and its driver (int 33h): the pointer's position and buttons as a front end or
// the key script gives them, in the driver's coordinates, and the cursor the driver draws
// over the composed screen (never into video memory).
#pragma once
#include <cstdint>

#include "machine/dos.h"
#include "machine/vga.h"

namespace machine {

// Buttons, as int 33h AX=0003h reports them in BX.
inline constexpr uint8_t kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04;

// The screen in the pixels a front end gives the pointer in: 640 x 400 in text mode (80 x 25
// cells of 8 x 16), 320 x 200 in the graphics modes.
struct ScreenSize {
  int width, height;
};
ScreenSize mouse_screen_size(DisplayMode mode);

class Mouse {
 public:
  // The pointer at pixel (x, y) of a screen `shown` pixels in size (mouse_screen_size of the
  // mode the front end last showed), kept inside it. The driver's units follow from where
  // the pixel lies on that screen, whatever mode the machine is in by now: a pointer a front
  // end measured on the screen it showed just before a mode change lands where it pointed.
  void move_to(int x, int y, ScreenSize shown);
  // The same on the screen of the mode the machine is in (the key script's mouse=X,Y).
  void move_to(int x, int y) { move_to(x, y, mouse_screen_size(mode_)); }
  // The buttons held (kMouse... bits).
  void set_buttons(uint8_t mask) { buttons_ = mask & 0x07; }
  uint8_t buttons() const { return buttons_; }
  // The mode the screen is in: it sets how screen pixels become the driver's coordinates.
  void set_mode(DisplayMode mode) { mode_ = mode; }

  // int 33h: AX = 0000h reset, 0001h/0002h show/hide the cursor, 0003h buttons and
  // position, 0004h set position, 0007h/0008h ranges, 000Bh motion counters.
  // False when the function is not one the driver answers.
  bool interrupt(REGPACK& regs);

  // Draws the driver's cursor over `frame` when it is shown.
  void draw_cursor(Frame& frame) const;

  // The driver's position (what AX=0003h gives in CX, DX).
  int x() const { return x_; }
  int y() const { return y_; }
  bool cursor_shown() const { return hide_count_ == 0; }

 private:
  void reset();
  void clamp();

  DisplayMode mode_ = DisplayMode::text80x25;
  uint8_t buttons_ = 0;
  int x_ = 320, y_ = 100;  // the driver's coordinates (0-639, 0-199 by default)
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int hide_count_ = -1;    // the cursor shows at 0
  // Motion counters in mickeys since the last AX=000Bh (8 a pixel... as the driver counts:
  // 1 a driver unit across, 2 down).
  int mickeys_x_ = 0, mickeys_y_ = 0;
  bool have_pointer_ = false;
  int last_ux_ = 0, last_uy_ = 0;  // the pointer's last place, in the driver's units
};

}  // namespace machine
