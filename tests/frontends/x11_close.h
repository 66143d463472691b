// What the window tests ask of the X server directly: closing a window the way a window
// manager does (a WM_DELETE_WINDOW message), and whether there is a window manager.
#pragma once
#include <string>

namespace frontend_tests {
bool close_like_a_window_manager(const std::string& display, const std::string& window);
// True when a window manager runs on `display` (fullscreen needs one).
bool window_manager_running(const std::string& display);
}
