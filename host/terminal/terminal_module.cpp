// The terminal front end as a module (vgakit-terminal.so).
#include "host/front_end_registry.h"
#include "host/terminal/terminal_front_end.h"

VGAKIT_FRONT_END_MODULE(host::make_terminal_front_end)
