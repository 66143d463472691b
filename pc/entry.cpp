// main() of every program: the platform runs the program's own entry point.
#include "pc/dos.h"
#include "pc/platform.h"

int main(int argc, char** argv) { return pc::platform_main(argc, argv, dos_main); }
