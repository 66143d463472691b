// The guide's texts for a program's --help and --list-kernels, handed to the platform
// (host::set_program_guide) by main() before the run: the one call of every program's main(),
// the browser module's and the kit's.
#pragma once
#include <string_view>

namespace vgakit::guide {

// Sets what --help says the program `name` shows and the keys it takes, its --list-kernels
// text and its screens, from its guide entry. False, setting nothing, when the guide has no
// program of that name.
bool set_program_help(std::string_view name);

}  // namespace vgakit::guide
