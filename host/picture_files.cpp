#include "host/picture_files.h"


namespace host {

const std::vector<uint8_t>* PictureFiles::bytes(const std::string& name) const {
  std::string base = name.rfind("./", 0) == 0 ? name.substr(2) : name;
  if (base == "butrscrn.bmp") return &screen_;
  if (base == "butr24.bmp") return &small_;
  return nullptr;
}

std::FILE* PictureFiles::open(const char* name, const char* mode) const {
  const std::vector<uint8_t>* file = bytes(name);
  if (!file || mode[0] != 'r' || std::string(mode).find('+') != std::string::npos) return nullptr;
  // The stream only reads, so the const buffer is never written.
  return fmemopen(const_cast<uint8_t*>(file->data()), file->size(), "r");
}

}  // namespace host
