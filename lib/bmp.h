// The header `bmp`: loads a 256-colour (uncompressed or RLE8) or 24-bit BMP file with an
// info header or a core header into a `Picture`.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"

#pragma pack(push, 1)
// The file header, 14 bytes at file offset 0.
struct BMP1 {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
// The info header, 40 bytes at file offset 14.
struct BMP2 {
  uint32_t biSize;
  uint32_t biWidth;
  uint32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  uint32_t biXPelsPerMeter;
  uint32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
// The core header, 12 bytes at file offset 14.
struct BMP3 {
  uint32_t bcSize;
  uint16_t bcWidth;
  uint16_t bcHeight;
  uint16_t bcPlanes;
  uint16_t bcBitCount;
};
#pragma pack(pop)
static_assert(sizeof(BMP1) == 14 && sizeof(BMP2) == 40 && sizeof(BMP3) == 12);

// The headers of the file last read. With a core header only biSize of BMPINFOHEADER is
// rewritten.
extern BMP1 BMPFILEHEADER;
extern BMP2 BMPINFOHEADER;
extern BMP3 BMPCOREINFO;

// Reads `file` (opened "rb" from the current directory) into P. Result:
// 0 loaded; 1 cannot open; 2 bit count not 8 or 24; 3 pixel block not allocated (also when it
// would exceed 65535 bytes); 4 palette not allocated (the pixel block stays in P.picture);
// 5 header size neither 40 nor 12. Bytes past the end of the file read as 255.
int16_t LoadBMP(const char* file, Picture& P);

// The bits per pixel of the file LoadBMP read last, from whichever header it had.
uint16_t LoadedBitCount();

// Why LoadBMP gave `status` (1 to 5) for a file whose first `head_size` bytes are `head`
// (none: it could not be opened), as a phrase in `text` (at most `text_size` bytes with its
// NUL); an empty phrase for any other result. Returns the phrase's length.
int bmp_status_words(int status, const uint8_t* head, uint32_t head_size, char* text,
                   uint32_t text_size);
