// --picture: the user's picture converted in memory and served to the program as its
// butrscrn.bmp and butr24.bmp; and, after a run, what a picture loader's status meant.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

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

// One line on why a file a program opened to read left it with `status`, one of the BMP
// loader's codes (1 to 5), from the file's first bytes (`head`; empty: it could not be
// read); empty for any other status.
std::string explain_load_status(const std::string& name, int status,
                                const std::vector<uint8_t>& head);

}  // namespace pc
