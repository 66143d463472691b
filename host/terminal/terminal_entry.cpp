// The terminal front end's entry in the table of front ends. The front end itself is the
// module vgakit-terminal.so (chafa), loaded only when the terminal is drawn on.
#include <unistd.h>

#include "host/front_end_registry.h"

namespace host {

using namespace ::machine;

extern const FrontEndEntry terminal_front_end_entry = {
    DisplayKind::terminal, "terminal",
    "the terminal, drawn with chafa (symbols, sixels or the kitty protocol) or as text",
    "libchafa-dev",
    [] { return isatty(STDOUT_FILENO) && front_end_module_present(terminal_front_end_entry); },
    [](const MachineOptions& options, std::string* error) {
      return load_front_end_module(terminal_front_end_entry, options, error);
    }};

}  // namespace host
