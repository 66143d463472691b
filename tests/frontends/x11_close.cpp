/*
 * Acts on X windows from a connection of its own, as a second client beside the window's owner.
 * The three calls that act on a window pass a lambda to ask(), which opens the display, installs
 * note_refusal, runs the request and puts everything back. The handler and g_refused are
 * process-wide, so two calls must not overlap in different threads.
 */
#include "tests/frontends/x11_close.h"

#include <X11/Xlib.h>

namespace frontend_tests {

namespace {
bool g_refused = false;
int note_refusal(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}

// Sends what `request` asks of the display and waits for the answer. A refusal (the window
// gone, the client ended) is a false result: Xlib's own handler would end the test binary.
template <class Request>
bool ask(const std::string& display, Request request) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  g_refused = false;
  XErrorHandler before = XSetErrorHandler(note_refusal);
  bool sent = request(d);
  // Xlib buffers requests and errors come back later. This round trip brings any error in while
  // note_refusal is still installed, so g_refused is final when it is read below.
  XSync(d, False);
  XSetErrorHandler(before);
  XCloseDisplay(d);
  return sent && !g_refused;
}
}  // namespace

bool close_like_a_window_manager(const std::string& display, const std::string& window) {
  return ask(display, [&](Display* d) {
    // Read as decimal: text such as "0x2a" would stop at the x and give window 0.
    Window w = std::stoul(window);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    return XSendEvent(d, w, False, NoEventMask, &ev) != 0;
  });
}

bool destroy_window(const std::string& display, const std::string& window) {
  return ask(display, [&](Display* d) {
    XDestroyWindow(d, Window(std::stoul(window)));
    return true;
  });
}

bool kill_client(const std::string& display, const std::string& window) {
  return ask(display, [&](Display* d) {
    XKillClient(d, XID(std::stoul(window)));
    return true;
  });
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
    // A property that is not set also returns Success, with no items, so the count decides.
    found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            items > 0;
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace frontend_tests
