// What the browser build leaves out, refused with one line: --capture (the GIF writer),
// whose library (giflib) has no WebAssembly build among Debian's packages.
#include "host/capture.h"

namespace host {

using namespace ::machine;

bool Capture::probe(const std::string&, std::string* error) {
  *error = "--capture: the browser build records no GIFs (use the page's screenshot)";
  return false;
}

// Never made: probe refuses every path first.
struct Capture::Output {};
Capture::Capture(std::string path, uint32_t max_frames, bool four_by_three)
    : path_(std::move(path)), max_frames_(max_frames), four_by_three_(four_by_three) {}
Capture::~Capture() = default;
void Capture::add(const Frame&, double, double, bool) {}
bool Capture::finish(double, std::string*) { return true; }

}  // namespace host
