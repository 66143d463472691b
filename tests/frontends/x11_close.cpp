#include "tests/frontends/x11_close.h"

#include <X11/Xlib.h>

namespace frontend_tests {

namespace {
bool g_refused = false;
int note_refusal(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}
}  // namespace

// A refusal (the window gone) is a false result: Xlib's own handler would end the test binary.
bool close_like_a_window_manager(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Window w = std::stoul(window);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  g_refused = false;
  XErrorHandler before = XSetErrorHandler(note_refusal);
  bool sent = XSendEvent(d, w, False, NoEventMask, &ev) != 0;
  XSync(d, False);
  XSetErrorHandler(before);
  XCloseDisplay(d);
  return sent && !g_refused;
}

bool destroy_window(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XDestroyWindow(d, Window(std::stoul(window)));
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool kill_client(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XKillClient(d, XID(std::stoul(window)));
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool window_manager_running(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  bool found = false;
  if (check != None) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            items > 0;
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace frontend_tests
