// main() of every program: the guide's texts for --help, then the platform runs the program's
// own entry point. VGAKIT_PROGRAM is the program's name, set by vgakit_program().
#include "guide/guide.h"
#include "machine/dos.h"
#include "host/platform.h"

int main(int argc, char** argv) {
  if (const vgakit::guide::Program* program = vgakit::guide::find_program(VGAKIT_PROGRAM)) {
    pc::set_program_guide({vgakit::guide::about(*program),
                           program->kernels ? vgakit::guide::kernel_list(*program) : "",
                           vgakit::guide::screens(*program)});
  }
  return pc::platform_main(argc, argv, dos_main);
}
