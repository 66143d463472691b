// drawcalls: every call of vgakit/draw.h on both screens, built with the kit (in the tree,
// and by ./test against an installed, a moved and an unpacked kit). The same scene on the
// 256-colour screen, then on the true-colour one, a key each; the palette calls on the first.
#include <vgakit/dos.h>
#include <vgakit/draw.h>

// An 8 x 8 sprite: a ring of colour 2 on colour 0, which Blit leaves out.
static const char kSprite[] =
    "00222200"
    "02000020"
    "20000002"
    "20000002"
    "20000002"
    "20000002"
    "02000020"
    "00222200";

static void scene(bool true_colour) {
  auto c = [&](uint32_t rgb, uint8_t index) { return true_colour ? rgb : uint32_t(index); };
  FillRect(-5, -5, 330, 210, c(Rgb(0, 0, 96), 1));       // all of the screen
  DrawRect(10, 10, 100, 60, c(Rgb(255, 255, 255), 15));
  FillRect(20, 20, 90, 50, c(Rgb(200, 0, 0), 4));
  DrawLine(-20, 190, 340, 70, c(Rgb(0, 255, 0), 10));
  DrawCircle(160, 100, 40, c(Rgb(255, 255, 0), 14));
  FillCircle(300, 20, 30, c(Rgb(255, 0, 255), 13));     // cut by two edges
  for (int16_t x = 0; x < 320; x += 4) PutPixel(x, 199, c(Rgb(255, 128, 0), 6));
  // A picture from the far heap and the sprite from the program's own memory, each with a
  // transparent colour.
  uint8_t pixels[64 * 3];
  for (int i = 0; i < 64; ++i) {
    const uint32_t colour = kSprite[i] == '2' ? c(Rgb(0, 255, 255), 11) : c(0, 0);
    if (true_colour) {
      pixels[i * 3] = uint8_t(colour >> 16), pixels[i * 3 + 1] = uint8_t(colour >> 8);
      pixels[i * 3 + 2] = uint8_t(colour);
    } else {
      pixels[i] = uint8_t(colour);
    }
  }
  const uint16_t bytes = true_colour ? 64 * 3 : 64;
  Picture picture = {8, 8, far_ptr<uint8_t>(farmalloc(bytes)), far_ptr<uint8_t>()};
  for (uint16_t i = 0; i < bytes; ++i) picture.picture[i] = pixels[i];
  Blit(200, 150, picture, int32_t(c(0, 0)));
  farfree(picture.picture);
  BlitPixels(-4, 120, 8, 8, pixels, int32_t(c(0, 0)));
  // Text in both fonts; the second line says what GetPixel read back.
  int16_t x = DrawText(12, 70, "8 x 16 font", c(Rgb(255, 255, 255), 15), kNoColour, 16);
  DrawText(x, 70, "!", c(Rgb(255, 0, 0), 12), int32_t(c(Rgb(255, 255, 255), 15)), 16);
  const bool red = GetPixel(20, 20) == c(Rgb(200, 0, 0), 4);
  DrawText(12, 90, red ? "GetPixel: red" : "GetPixel: wrong", c(Rgb(0, 255, 0), 10),
           kNoColour, 8);
  DrawText(250, 196, "cut off", c(Rgb(255, 255, 255), 15), kNoColour, 8);
}

int dos_main() {
  if (!SetScreen(0x13) || ScreenMode() != 0x13) return 1;
  scene(false);
  // The palette: entry 4 made a green of our own, read back, then entries 1 to 4 turned by
  // one (4's green goes to 1, the background); a fade out and in around it.
  uint8_t green[3] = {0, 40, 0}, back[3];
  SetPalette(4, 1, green);
  GetPalette(4, 1, back);
  if (back[1] != 40) return 2;
  uint8_t palette[768];
  GetPalette(0, 256, palette);
  FadeToBlack(8);
  FadeFromBlack(palette, 8);
  RotatePalette(1, 4, 1);
  WaitRetrace();
  getch();
  if (!SetScreen(0x10F)) {
    SetScreen(0x03);
    cprintf("drawcalls: no VESA mode 0x10F\n");
    return 3;
  }
  scene(true);
  getch();
  SetScreen(0x03);
  return 0;
}
