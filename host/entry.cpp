// main() of every program: the guide's texts for --help, then the platform runs the program's
// own entry point. VGAKIT_PROGRAM is the program's name, set by vgakit_program().
#include "guide/program_help.h"
#include "machine/dos.h"
#include "host/platform.h"

int main(int argc, char** argv) {
  vgakit::guide::set_program_help(VGAKIT_PROGRAM);
  return host::platform_main(argc, argv, dos_main);
}
