// The window front end: SDL2, the picture scaled to the window, keys from the keyboard.
#pragma once
#include <memory>
#include <string>

#include "host/front_end.h"
#include "host/options.h"

namespace host {

using namespace ::machine;

std::unique_ptr<FrontEnd> make_window_front_end(const MachineOptions& options, std::string* error);

}  // namespace host
