// The entry of a program built with the kit: its texts for --help (those of its guide entry
// when it is one of the programs the guide knows, else the ones it was built with), where the
// front-end modules are when they are not beside it (the kit's install), then the platform
// runs it.
#include <string>

#include "guide/program_help.h"
#include "host/front_end_registry.h"
#include "host/platform.h"

namespace vgakit_kit {

int run(int argc, char** argv, int (*entry)(), const char* shows, const char* keys,
        const char* front_end_dir) {
  if (front_end_dir && *front_end_dir) host::set_front_end_module_fallback(front_end_dir);
  std::string name = argc > 0 && argv[0] ? argv[0] : "";
  name = name.substr(name.find_last_of('/') + 1);
  if (!vgakit::guide::set_program_help(name) && shows && *shows) {
    std::string about = shows;
    if (keys && *keys) about += std::string(" Keys: ") + keys;
    host::ProgramGuide guide;
    guide.about = about;
    host::set_program_guide(guide);
  }
  return host::platform_main(argc, argv, entry);
}

}  // namespace vgakit_kit
