// The window front end as a module (vgakit-window.so).
#include "host/front_end_registry.h"
#include "host/window/window_front_end.h"

VGAKIT_FRONT_END_MODULE(host::make_window_front_end)
