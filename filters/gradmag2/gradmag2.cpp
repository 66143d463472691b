// gradmag2: gradient magnitude of butrscrn.bmp through the Prewitt pair.
#include "filters/common/gradmag.h"
#include "machine/dos.h"

int dos_main() { return GradientMagnitudeDemo(360, 370); }
