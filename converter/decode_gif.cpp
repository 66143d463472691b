// GIF with giflib: the first frame, read as giflib asks, each line handed on as it is decoded
// (an interlaced frame's in the order it stores them). The picture is that frame's
// rectangle: the logical screen around it is not kept, so a small file cannot ask for a large
// empty screen.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "converter/decode.h"
#include "converter/fit.h"

namespace converter {

namespace {

struct Reader {
  Input* in;
  bool past_end = false;
};

int read_bytes(GifFileType* gif, GifByteType* to, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  size_t count = r->in->read(to, size_t(n));
  if (count < size_t(n)) r->past_end = true;
  return int(count);
}

bool claims(const uint8_t* head, size_t n) {
  return n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

bool decode_gif(Input& in, const std::array<uint8_t, 3>& background, RowSink* out,
                std::string* why) {
  Reader reader{&in};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_bytes, &error));
  uint64_t width = 0, height = 0;
  auto failed = [&](int code) {
    if (reader.past_end)
      *why = width ? cut_short("GIF", width, height)
                   : std::string("cut short: the GIF file ends before its first picture");
    else
      *why = damaged("GIF", GifErrorString(code));
    return false;
  };
  if (!gif) return failed(error);
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return failed(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return *why = "a GIF file with no picture in it", false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return failed(gif->Error);
      GraphicsControlBlock gcb;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 &&
          DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
        transparent = gcb.TransparentColor;
      while (ext)
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return failed(gif->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failed(gif->Error);
    break;
  }
  const GifImageDesc& frame = gif->Image;
  width = uint64_t(frame.Width), height = uint64_t(frame.Height);
  if (!size_accepted(width, height, why)) return false;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) return *why = damaged("GIF", "no colour table"), false;
  if (!out->begin(int(width), int(height), false, !frame.Interlace, why)) return false;
  std::vector<GifPixelType> line(width);
  std::vector<uint8_t> rgb(width * 3);
  // Interlaced frames store every eighth row from 0, then from 4, every fourth from 2, and
  // every second from 1.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (uint64_t y = frame.Interlace ? kStart[pass] : 0; y < height;
         y += frame.Interlace ? kStep[pass] : 1) {
      if (DGifGetLine(gif.get(), line.data(), int(width)) == GIF_ERROR) return failed(gif->Error);
      uint8_t* to = rgb.data();
      for (uint64_t x = 0; x < width; ++x, to += 3) {
        int index = line[x];
        if (index == transparent)
          std::memcpy(to, background.data(), 3);
        else if (index < map->ColorCount)
          to[0] = map->Colors[index].Red, to[1] = map->Colors[index].Green,
          to[2] = map->Colors[index].Blue;
        else
          to[0] = to[1] = to[2] = 0;  // beyond the table: black, as most viewers show it
      }
      put_row(out, int(y), int(width), rgb.data());
    }
  return true;
}

}  // namespace

extern const Decoder kGifDecoder{"GIF", claims, decode_gif};

}  // namespace converter
