// The terminal front end: the screen drawn with chafa (symbols, sixels or the kitty protocol,
// as the terminal allows) or, in text mode, as text; keys read in raw mode.
#pragma once
#include <memory>
#include <string>

#include "host/front_end.h"
#include "host/options.h"

namespace pc {

// The front end on the controlling terminal (/dev/tty).
std::unique_ptr<FrontEnd> make_terminal_front_end(const MachineOptions& options, std::string* error);
// The same on an open terminal `fd` (used for reading and drawing; not closed). For the
// benchmark, which draws into a pseudo-terminal.
std::unique_ptr<FrontEnd> make_terminal_front_end_on(int fd, const MachineOptions& options,
                                                     std::string* error);

}  // namespace pc
