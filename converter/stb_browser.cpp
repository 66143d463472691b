// The browser build compiles stb's decoder and resampler here: Debian's libstb-dev has the
// headers and a native libstb, not a WebAssembly one. The module has one thread, and
// thread-local storage would need WebAssembly's atomics.
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
