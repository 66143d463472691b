// The front ends of this build, in the order --display=auto tries them; each entry is
// defined by the front end's own unit. A native build has the window and the terminal (each
// a module found when it is wanted), the browser's only its own.
#include "host/front_end_registry.h"

namespace host {

using namespace ::machine;

#ifdef __EMSCRIPTEN__
extern const FrontEndEntry web_front_end_entry;
#else
extern const FrontEndEntry window_front_end_entry;
extern const FrontEndEntry terminal_front_end_entry;
#endif

namespace {
const FrontEndEntry* const kFrontEnds[] = {
#ifdef __EMSCRIPTEN__
    &web_front_end_entry,
#else
    &window_front_end_entry,
    &terminal_front_end_entry,
#endif
};
}  // namespace

std::span<const FrontEndEntry* const> front_ends() { return kFrontEnds; }

}  // namespace host
