/*
 * Decodes a GIF through giflib and builds up the picture image by image. read_gif keeps one RGB
 * canvas the size of the logical screen, paints each image's rectangle onto it, and stores a copy
 * with every frame. A file that cannot be opened or decoded comes back with ok still false and no
 * frames.
 */
#include "tests/support/gif_read.h"

#include <gif_lib.h>

#include <cstring>

namespace testing_support {

GifAnimation read_gif(const std::string& path) {
  GifAnimation out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth, out.height = gif->SHeight, out.aspect_byte = gif->AspectByte;
  std::vector<uint8_t> screen(size_t(out.width) * out.height * 3, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& im = gif->SavedImages[i];
    for (int e = 0; e < im.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = im.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
        out.loops = true;
    }
    GraphicsControlBlock gcb{};
    // An image without a graphics control block ends up with a delay of 0.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    GifFrame f;
    f.left = im.ImageDesc.Left, f.top = im.ImageDesc.Top;
    f.width = im.ImageDesc.Width, f.height = im.ImageDesc.Height;
    f.colours = map ? map->ColorCount : 0;
    f.delay = gcb.DelayTime;
    for (int y = 0; map && y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const GifColorType& c = map->Colors[im.RasterBits[size_t(y) * f.width + x]];
        // Coordinates shift by the rectangle's corner: on a 320-wide screen, the first pixel of an
        // image at left 5, top 2 goes to byte (2 * 320 + 5) * 3 = 1935.
        uint8_t* p = &screen[(size_t(f.top + y) * out.width + f.left + x) * 3];
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
      }
    f.rgb = screen;
    out.frames.push_back(std::move(f));
  }
  // The loop extension comes before the first image and is read as part of it.
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

}  // namespace testing_support
