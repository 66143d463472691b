// The canvas's pixels for a frame: the same colours as the screenshots (render_rgb), with
// alpha 255, in each mode; the indexed one through every DAC entry.
#include <gtest/gtest.h>

#include "host/screenshot.h"
#include "host/web/web_host.h"

namespace {

// The seed is fixed, so each run compares the same frame. Each draw of the generator gives one
// byte, bits 16 to 23 of the state.
machine::Frame frame_in(machine::DisplayMode mode) {
  machine::Frame f;
  f.mode = mode;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, uint8_t(seed >> 16); };
  if (mode == machine::DisplayMode::text80x25) {
    f.text.resize(80 * 25);
    for (uint16_t& cell : f.text) cell = uint16_t(next() << 8 | next());
    f.cursor_col = 7, f.cursor_row = 3;
    return f;
  }
  f.width = 320, f.height = 200;
  // Three bytes a pixel in the RGB mode (192000 in all), one in the indexed mode (64000).
  f.pixels.resize(size_t(320) * 200 * (mode == machine::DisplayMode::rgb320x200 ? 3 : 1));
  // The first 256 bytes count 0 to 255, so an indexed frame uses each DAC entry at least once.
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = i < 256 ? uint8_t(i) : next();
  // DAC components are six bits wide, hence 0 to 63.
  for (uint8_t& v : f.dac) v = next() & 63;
  return f;
}

TEST(WebFrame, CanvasPixelsAreTheScreenshotsColours) {
  for (machine::DisplayMode mode : {machine::DisplayMode::indexed320x200, machine::DisplayMode::rgb320x200,
                               machine::DisplayMode::text80x25}) {
    SCOPED_TRACE(int(mode));
    const machine::Frame f = frame_in(mode);
    const host::RgbImage shot = host::render_rgb(f);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    host::rgba_from(f, &rgba, &width, &height);
    // Sizes come first and stop the test on a mismatch, which keeps the indexing below in bounds.
    ASSERT_EQ(width, shot.width);
    ASSERT_EQ(height, shot.height);
    ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      const uint8_t* p = &rgba[i * 4];
      const uint8_t* q = &shot.rgb[i * 3];
      ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == 255) << "pixel " << i;
    }
  }
}

}  // namespace
