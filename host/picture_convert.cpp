// --picture's conversion, with the picture converter.
#include "converter/convert.h"
#include "host/picture_files.h"

namespace host {

bool PictureFiles::convert(const std::string& input, std::string* error) {
  return converter::convert_to_bytes(input, converter::Options{}, &screen_, &small_, error);
}

}  // namespace host
