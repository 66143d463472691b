/*
 * Settles which display a run gets and builds its front end, within what the two build switches
 * compiled in. The requested kind goes through resolve_display first: make_front_end returns null
 * for `automatic` just as for `none`, and sets no error text.
 */
#include "pc/frontend.h"

#include <unistd.h>

#include <cstdlib>

namespace pc {

#ifdef VGAKIT_HAVE_WINDOW
std::unique_ptr<FrontEnd> make_window_front_end(const MachineOptions& options, std::string* error);
#endif
#ifdef VGAKIT_HAVE_TERMINAL
std::unique_ptr<FrontEnd> make_terminal_front_end(const MachineOptions& options, std::string* error);
#endif

DisplayKind resolve_display(DisplayKind requested) {
  if (requested != DisplayKind::automatic) return requested;
#ifdef VGAKIT_HAVE_WINDOW
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as absent. Either one is enough, and a window is
  // preferred to a terminal.
  if ((x && *x) || (wayland && *wayland)) return DisplayKind::window;
#endif
#ifdef VGAKIT_HAVE_TERMINAL
  // Output sent to a file or pipe is not a terminal, so such a run ends up with `none`.
  if (isatty(STDOUT_FILENO)) return DisplayKind::terminal;
#endif
  return DisplayKind::none;
}

std::unique_ptr<FrontEnd> make_front_end(DisplayKind kind, const MachineOptions& options,
                                         std::string* error) {
  (void)options;
  switch (kind) {
    case DisplayKind::window:
#ifdef VGAKIT_HAVE_WINDOW
      return make_window_front_end(options, error);
#else
      *error = "the window front end was not built (it needs libsdl2-dev)";
      return nullptr;
#endif
    case DisplayKind::terminal:
#ifdef VGAKIT_HAVE_TERMINAL
      return make_terminal_front_end(options, error);
#else
      *error = "the terminal front end was not built (it needs libchafa-dev)";
      return nullptr;
#endif
    default:
      return nullptr;
  }
}

}  // namespace pc
