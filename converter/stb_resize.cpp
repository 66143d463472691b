// stb's resampler, compiled here so that the sanitizer build instruments it (Debian's libstb
// is built without them).
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
