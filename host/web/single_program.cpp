// The program of the module host/web/server.py compiles, as the build knows it: the server
// compiles the source it is sent with this file's command, and links it in this file's place.
#include <vgakit/dos.h>

int dos_main() { return 0; }
