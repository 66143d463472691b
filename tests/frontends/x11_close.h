// What the window tests ask of the X server directly: closing a window the way a window
// manager does (a WM_DELETE_WINDOW message), destroying it from outside, and whether there
// is a window manager.
#pragma once
#include <string>

namespace frontend_tests {
bool close_like_a_window_manager(const std::string& display, const std::string& window);
// Destroys `window` as any client of the server may, behind its owner's back.
bool destroy_window(const std::string& display, const std::string& window);
// Ends the connection of the client that made `window`, as xkill does.
bool kill_client(const std::string& display, const std::string& window);
// True when a window manager runs on `display` (fullscreen needs one).
bool window_manager_running(const std::string& display);
}
