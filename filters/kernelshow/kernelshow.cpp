// kernelshow: "butr24.bmp" on the true-colour screen, then through every kernel of the
// table in turn, one screen per key; x ends the show. Any failure is reported in one line
// after the text mode is back, followed by a key wait.
#include "filters/common/demo.h"
#include "lib/bmp.h"
#include "lib/filter2.h"
#include "lib/picture2.h"
#include "machine/dos.h"

namespace {

// The line for each error code k; 1 to 5 are the loader's own codes.
const char* const kErrorLines[] = {
    nullptr,
    "Error opening file.\n",
    "Unsupported number of bits per pixel.\n",
    "Error allocating memory for picture.\n",
    "Error allocating memory for palette.\n",
    "Unknown BMP type or corrupt header.\n",
    "Error allocating memory for filter.\n",
    "VESA VBE not detected.\n",
    "320x200x16.7M mode not supported.\n",
};

}  // namespace

using namespace vgakit::filterdemo;
using vgakit::filter2::Filter;
using vgakit::picture2::DrawPictureRGB;

int dos_main() {
  Picture P1{};
  Picture P2{};
  uint16_t k = uint16_t(LoadBMP("butr24.bmp", P1));
  if (k == 0 && LoadedBitCount() != 24) {
    // An 8-bit picture holds one byte per pixel: the show would read three. Refused as
    // unsupported, and what the loader allocated goes back at once.
    Release(P1);
    k = 2;
  }

  SetVideoMode(0x13);
  if (IsVBE() == 0) k = 7;
  if (VESASetMode(0x10F) == 0) k = 8;

  if (k == 0) {
    DrawPictureRGB(P1);
    getch();
    for (uint16_t l = 0; l <= 370; l += 10) {
      if (Filter(P1, P2, l) == 1) {
        k = 6;
        break;
      }
      DrawPictureRGB(P2);
      if (getch() == 'x') break;  // the filtered picture is released on the way out
      Release(P2);
    }
  }

  // Text mode back and both pictures released (P1 also holds the pixel block left by the
  // loader's code 4), then the line for a failure under the text cursor.
  EndDemo(k, P1, P2);
  if (k >= 1 && k <= 8) cprintf("%s", kErrorLines[k]);
  if (k != 0) getch();
  return k;
}
