// The decoders, in the order their signatures are tried (TGA last: it has none). Natively
// PNG, JPEG and GIF are libpng's, libjpeg-turbo's and giflib's (decode_png.cpp, ...), the
// rest stb's (decode_stb.cpp); in the browser build PNG, JPEG, GIF and BMP are the browser's
// (decode_browser.cpp), the rest stb's.
#include "converter/decode.h"

namespace converter {

extern const Decoder kPngDecoder, kJpegDecoder, kGifDecoder, kBmpDecoder, kPsdDecoder,
    kPnmDecoder, kTgaDecoder;

const Decoder* const kDecoders[] = {&kPngDecoder, &kJpegDecoder, &kGifDecoder, &kBmpDecoder,
                                    &kPsdDecoder, &kPnmDecoder,  &kTgaDecoder, nullptr};

}  // namespace converter
