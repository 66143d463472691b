// gradmag1: gradient magnitude of butrscrn.bmp through the Sobel pair.
#include "filters/common/gradmag.h"
#include "machine/dos.h"

int dos_main() { return GradientMagnitudeDemo(340, 350); }
