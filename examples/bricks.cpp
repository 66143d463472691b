// bricks: a small game in mode 0x13, drawn with the kit's drawing calls (vgakit/draw.h). A
// paddle at the bottom, moved by the arrow keys held down (an int 09h handler reads their
// make and break codes from port 0x60, as a game does) or by the mouse (int 33h); Space or
// the left button launches the ball; each brick it hits scores 10. The speaker (PIT channel
// 2, port 0x61) clicks at each hit. Three balls; Esc ends. One frame a vertical retrace.
#include <vgakit/dos.h>
#include <vgakit/draw.h>

constexpr int kColumns = 8, kRows = 5, kBrickWidth = 40, kBrickHeight = 10, kBricksTop = 20;
constexpr int kPaddleY = 186, kPaddleWidth = 40, kPaddleStep = 4, kTop = 11;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D, kEsc = 27;
constexpr uint8_t kBrickColours[kRows] = {40, 42, 44, 46, 48};  // red to green

static volatile bool held[128];  // by make code: the key is down
static InterruptHandler bios_keyboard;
static int tone_frames;  // frames the speaker still sounds

// Each make or break code of the keyboard, then on to the BIOS, which buffers the key for
// getch.
static void keyboard_handler() {
  const uint8_t code = inp(0x60);
  held[code & 0x7F] = !(code & 0x80);
  bios_keyboard();
}

// A square wave of `hz` on the speaker for `frames` frames: PIT channel 2 in mode 3 with its
// divisor, low byte first, and the gate and data bits of port 0x61.
static void tone(unsigned hz, int frames) {
  const uint16_t divisor = uint16_t(1193182 / hz);
  outp(0x43, 0xB6);
  outp(0x42, uint8_t(divisor));
  outp(0x42, uint8_t(divisor >> 8));
  outp(0x61, uint8_t(inp(0x61) | 3));
  tone_frames = frames;
}

static void quiet() { outp(0x61, uint8_t(inp(0x61) & ~3)); }

struct Game {
  bool brick[kRows][kColumns];
  int paddle;            // left column of the paddle
  int x, y, dx, dy;      // the ball's centre and its step a frame
  bool moving;           // launched; else it sits on the paddle
  int balls, score;
};

static void reset_ball(Game& g) {
  g.moving = false;
  g.dx = 1, g.dy = -2;
}

// One frame of play: the ball's step, bouncing off the walls, a brick (which goes) and the
// paddle (the ball leaves it the steeper the nearer its end it hits), or lost below it.
static void step(Game& g) {
  if (!g.moving) {
    g.x = g.paddle + kPaddleWidth / 2, g.y = kPaddleY - 2;
    return;
  }
  int nx = g.x + g.dx, ny = g.y + g.dy;
  if (nx < 1 || nx > 318) g.dx = -g.dx, nx = g.x + g.dx;
  if (ny < kTop) g.dy = -g.dy, ny = g.y + g.dy;
  const int row = (ny - kBricksTop) / kBrickHeight, column = nx / kBrickWidth;
  if (ny >= kBricksTop && row < kRows && g.brick[row][column]) {
    g.brick[row][column] = false;
    g.score += 10;
    g.dy = -g.dy, ny = g.y + g.dy;
    tone(880, 3);
  }
  if (g.dy > 0 && ny >= kPaddleY - 1 && g.y < kPaddleY - 1 && nx >= g.paddle - 1 &&
      nx <= g.paddle + kPaddleWidth) {
    const int at = nx - g.paddle;
    g.dx = at < 10 ? -2 : at < 20 ? -1 : at < 30 ? 1 : 2;
    g.dy = -g.dy, ny = kPaddleY - 2;
    tone(440, 2);
  }
  g.x = nx, g.y = ny;
  if (g.y > 199) {
    --g.balls;
    reset_ball(g);
    tone(110, 12);
  }
}

static void draw(const Game& g) {
  FillRect(0, 0, 319, 199, 0);
  char line[40] = "SCORE 00000  BALLS 0";
  for (int i = 0, s = g.score; i < 5; ++i, s /= 10) line[10 - i] = char('0' + s % 10);
  line[19] = char('0' + g.balls);
  DrawText(4, 1, line, 15, kNoColour, 8);
  DrawLine(0, kTop - 2, 319, kTop - 2, 8);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (g.brick[r][c]) {
        const int16_t left = int16_t(c * kBrickWidth), top = int16_t(kBricksTop + r * kBrickHeight);
        FillRect(int16_t(left + 1), int16_t(top + 1), int16_t(left + kBrickWidth - 2),
                 int16_t(top + kBrickHeight - 2), kBrickColours[r]);
      }
  FillRect(int16_t(g.paddle), kPaddleY, int16_t(g.paddle + kPaddleWidth - 1), kPaddleY + 3, 7);
  if (g.balls > 0) FillCircle(int16_t(g.x), int16_t(g.y), 2, 15);
}

// The message in the middle of the screen, until a key.
static void announce(const char* text) {
  int n = 0;
  while (text[n]) ++n;
  DrawText(int16_t(160 - n * 4), 96, text, 14, 0, 8);
  while (getch() == 0) {
  }
}

int dos_main() {
  if (!SetScreen(0x13)) return 1;
  Game g = {};
  for (auto& row : g.brick)
    for (bool& b : row) b = true;
  g.paddle = 140, g.balls = 3;
  reset_ball(g);
  REGPACK r = {};
  intr(0x33, &r);  // reset the mouse driver: AX = FFFFh when there is one
  const bool mouse = r.r_ax == 0xFFFF;
  int last_mouse_x = -1;
  bios_keyboard = getvect(0x09);
  setvect(0x09, keyboard_handler);
  bool quit = false;
  while (!quit && g.balls > 0) {
    WaitRetrace();
    // The keys typed: Space launches, Esc ends; an arrow's second code is taken too.
    while (kbhit()) {
      const int key = getch();
      if (key == 0)
        getch();
      else if (key == ' ')
        g.moving = true;
      else if (key == kEsc)
        quit = true;
    }
    if (held[kScanLeft]) g.paddle -= kPaddleStep;
    if (held[kScanRight]) g.paddle += kPaddleStep;
    if (mouse) {
      r = {};
      r.r_ax = 0x0003;  // buttons in BX, position in CX (0 to 639 in this mode), DX
      intr(0x33, &r);
      if (r.r_cx != last_mouse_x) g.paddle = r.r_cx / 2 - kPaddleWidth / 2;
      last_mouse_x = r.r_cx;
      if (r.r_bx & 1) g.moving = true;
    }
    if (g.paddle < 0) g.paddle = 0;
    if (g.paddle > 320 - kPaddleWidth) g.paddle = 320 - kPaddleWidth;
    step(g);
    bool left = false;
    for (auto& row : g.brick)
      for (bool b : row) left = left || b;
    draw(g);
    if (tone_frames > 0 && --tone_frames == 0) quiet();
    if (!left) {
      quiet();
      announce("ALL CLEARED - A KEY ENDS");
      break;
    }
  }
  if (g.balls == 0) {
    quiet();
    announce("GAME OVER - A KEY ENDS");
  }
  quiet();
  setvect(0x09, bios_keyboard);
  FadeToBlack(16);
  SetScreen(0x03);
  cprintf("bricks: score %d\n", g.score);
  return 0;
}
