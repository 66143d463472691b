// --picture: the user's picture converted in memory and served to the program as its
// butrscrn.bmp and butr24.bmp.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class PictureFiles {
 public:
  // Converts `input` as vgakit-picture does by default; false with one line in `error`.
  bool convert(const std::string& input, std::string* error);
  // The converted file's bytes when `name` is butrscrn.bmp or butr24.bmp, else null.
  const std::vector<uint8_t>* bytes(const std::string& name) const;
  // The converted file opened for reading when `name` is one of the two and `mode` reads;
  // else null (the program's directory is looked in as usual).
  std::FILE* open(const char* name, const char* mode) const;

 private:
  std::vector<uint8_t> screen_, small_;
};

}  // namespace host
