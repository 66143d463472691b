// The terminal front end: the screen drawn with chafa (symbols, sixels or the kitty protocol,
// as the terminal allows) or, in text mode, as text; keys read in raw mode.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/front_end.h"
#include "host/options.h"

namespace host {

using namespace ::machine;

// The front end on the controlling terminal (/dev/tty).
std::unique_ptr<FrontEnd> make_terminal_front_end(const MachineOptions& options, std::string* error);
// The same on an open terminal `fd` (used for reading and drawing; not closed), for the
// benchmark and the tests, which use a pseudo-terminal. `input_clock`, if given, is what the
// wait for the rest of half a key sequence is measured by instead of the host's steady clock
// (a test's own clock, moved only when the test says).
using InputClock = std::function<std::chrono::steady_clock::time_point()>;
std::unique_ptr<FrontEnd> make_terminal_front_end_on(int fd, const MachineOptions& options,
                                                     std::string* error,
                                                     InputClock input_clock = nullptr);

}  // namespace host
