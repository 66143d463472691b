// The window front end's entry in the table of front ends. The front end itself is the
// module vgakit-window.so (SDL2), loaded only when a window is wanted.
#include <cstdlib>

#include "host/front_end_registry.h"

namespace host {

using namespace ::machine;

extern const FrontEndEntry window_front_end_entry = {
    DisplayKind::window, "window", "a window (SDL2), the picture scaled to it", "libsdl2-dev",
    // Worth trying where a display server is named; the front end then connects, and the
    // platform falls back when none answers.
    [] {
      if (!front_end_module_present(window_front_end_entry)) return false;
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
      }
      return false;
    },
    [](const MachineOptions& options, std::string* error) {
      return load_front_end_module(window_front_end_entry, options, error);
    }};

}  // namespace host
