// main() of a program built with vgakit_add_program (or linked with -lvgakit, without the
// texts): the machine's options, front ends and exit status around the program's dos_main.
// VGAKIT_PROGRAM_SHOWS and VGAKIT_PROGRAM_KEYS are what --help says the program shows and
// the keys it takes.
namespace vgakit_kit {
int run(int argc, char** argv, int (*entry)(), const char* shows, const char* keys);
}
int dos_main();

#ifndef VGAKIT_PROGRAM_SHOWS
#define VGAKIT_PROGRAM_SHOWS ""
#endif
#ifndef VGAKIT_PROGRAM_KEYS
#define VGAKIT_PROGRAM_KEYS ""
#endif

int main(int argc, char** argv) {
  return vgakit_kit::run(argc, argv, dos_main, VGAKIT_PROGRAM_SHOWS, VGAKIT_PROGRAM_KEYS);
}
