// What the window tests ask of the X server directly: closing a window the way a window
// manager does (a WM_DELETE_WINDOW message), destroying it from outside, and whether there
// is a window manager; and watching the key presses the server delivers to a window.
#pragma once
#include <memory>
#include <string>

namespace frontend_tests {
bool close_like_a_window_manager(const std::string& display, const std::string& window);
// Destroys `window` as any client of the server may, behind its owner's back.
bool destroy_window(const std::string& display, const std::string& window);
// Ends the connection of the client that made `window`, as xkill does.
bool kill_client(const std::string& display, const std::string& window);
// True when a window manager runs on `display` (fullscreen needs one).
bool window_manager_running(const std::string& display);

// The presses of one key that the server delivers to `window` from now on (any client may
// watch them beside its owner), the server's own repeats of a held key among them.
class KeyPresses {
 public:
  KeyPresses(const std::string& display, const std::string& window, const char* key);
  ~KeyPresses();
  // Waits until `count` presses in all have come; false if they do not within `seconds`.
  bool wait_for(int count, double seconds);

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};
}
