// libFuzzer target for the picture converter: any bytes through the decoders, then, for a
// picture that decodes, both fits, the quantiser and both BMP writers, as vgakit-picture
// goes, and the browser build's reading of headers. A crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>

#include "converter/convert.h"
#include "converter/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The last byte chooses the fit and the background, so the seeds' pictures are kept whole.
  uint8_t choice = data[size - 1];
  converter::Fit fit = choice % 3 == 0 ? converter::Fit::contain
                       : choice % 3 == 1 ? converter::Fit::cover : converter::Fit::stretch;
  std::array<uint8_t, 3> background{uint8_t(choice), uint8_t(choice * 7), 0};
  converter::Source source;
  std::string why;
  // The browser build's reading of headers, which only it uses (it has no sanitizers).
  converter::Declared declared;
  converter::read_declared(converter::Encoded{data, size}, &declared, &why);
  if (!converter::decode_bytes(converter::Encoded{data, size}, background, &source, &why))
    return 0;
  converter::RgbImage screen = converter::fit_to(source, 320, 200, fit, background);
  converter::RgbImage small = converter::fit_to(source, 160, 120, fit, background);
  converter::bmp24(small);
  // The quantiser (libimagequant, tens of milliseconds a picture) for one input in eight, so
  // that the decoders get most of the time.
  if (choice % 8 == 0) {
    converter::IndexedImage indexed = converter::quantise(
        screen, choice & 8 ? converter::Dither::none : converter::Dither::diffusion);
    if (indexed.width) converter::bmp8(indexed);
  }
  return 0;
}
