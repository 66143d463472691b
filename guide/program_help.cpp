/*
 * Looks a program up in the guide and hands its help texts to the platform, an absent kernel list
 * or other mode going as "".
 */
#include "guide/program_help.h"

#include "guide/guide.h"
#include "host/platform.h"

namespace vgakit::guide {

bool set_program_help(std::string_view name) {
  const Program* program = find_program(name);
  if (!program) return false;
  host::set_program_guide({about(*program), program->kernels ? kernel_list(*program) : "",
                         screens(*program), legend(*program), modes(*program),
                         program->other_mode ? program->other_mode : ""});
  return true;
}

}  // namespace vgakit::guide
