// The window front end as a module (vgakit-window.so).
#include "pc/front_end_registry.h"
#include "pc/window/window_front_end.h"

VGAKIT_FRONT_END_MODULE(pc::make_window_front_end)
