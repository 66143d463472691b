// main() of every program: the guide's texts for --help, then the platform runs the program's
// own entry point. VGAKIT_PROGRAM is the program's name, set by vgakit_program().
#include "machine/dos.h"
#include "host/platform.h"

int main(int argc, char** argv) {
  pc::set_program_guide_of(VGAKIT_PROGRAM);
  return pc::platform_main(argc, argv, dos_main);
}
