// What the browser build leaves out, refused with one line: --capture (GIF writer) and
// --picture (the converter), whose libraries (giflib, libimagequant) have no WebAssembly
// build among Debian's packages.
#include "pc/capture.h"
#include "pc/picture_files.h"

namespace pc {

bool Capture::probe(const std::string&, std::string* error) {
  *error = "--capture: the browser build records no GIFs (use the page's screenshot)";
  return false;
}

// Never made: probe refuses every path first.
Capture::Capture(std::string path, uint32_t max_frames, bool four_by_three)
    : path_(std::move(path)), max_frames_(max_frames), four_by_three_(four_by_three) {}
void Capture::add(const Frame&, double, double, bool) {}
bool Capture::finish(double, std::string*) { return true; }

bool PictureFiles::convert(const std::string&, std::string* error) {
  *error = "the browser build has no picture converter";
  return false;
}

}  // namespace pc
