// main() of a program built with vgakit_add_program (or linked with -lvgakit, without the
// texts): the machine's options, front ends and exit status around the program's dos_main.
// VGAKIT_PROGRAM_SHOWS and VGAKIT_PROGRAM_KEYS are what --help says the program shows and
// the keys it takes; VGAKIT_FRONT_END_DIR where the window and terminal front ends are
// (the kit's lib/vgakit) when they are not in ../lib/vgakit beside the program.
namespace vgakit_kit {
int run(int argc, char** argv, int (*entry)(), const char* shows, const char* keys,
        const char* front_end_dir);
}
int dos_main();

#ifndef VGAKIT_PROGRAM_SHOWS
#define VGAKIT_PROGRAM_SHOWS ""
#endif
#ifndef VGAKIT_PROGRAM_KEYS
#define VGAKIT_PROGRAM_KEYS ""
#endif
// pkg-config's flags give the directory as bare words (VGAKIT_FRONT_END_PATH), which a flag
// cannot quote portably: a path with quotes, backslashes or "//" in it does not come through.
#if defined(VGAKIT_FRONT_END_PATH) && !defined(VGAKIT_FRONT_END_DIR)
#define VGAKIT_STRING(x) #x
#define VGAKIT_EXPANDED_STRING(x) VGAKIT_STRING(x)
#define VGAKIT_FRONT_END_DIR VGAKIT_EXPANDED_STRING(VGAKIT_FRONT_END_PATH)
#endif
#ifndef VGAKIT_FRONT_END_DIR
#define VGAKIT_FRONT_END_DIR ""
#endif

// A program that defines main() instead of dos_main() has it renamed by vgakit/dos.h to this
// name: defined here too, the link fails with "multiple definition of
// `write_int_dos_main_instead_of_main(...)'", which says what to do.
int write_int_dos_main_instead_of_main() { return 0; }
int write_int_dos_main_instead_of_main(int, char**) { return 0; }
int write_int_dos_main_instead_of_main(int, char**, char**) { return 0; }

int main(int argc, char** argv) {
  return vgakit_kit::run(argc, argv, dos_main, VGAKIT_PROGRAM_SHOWS, VGAKIT_PROGRAM_KEYS,
                         VGAKIT_FRONT_END_DIR);
}
