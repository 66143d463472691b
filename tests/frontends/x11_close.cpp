/*
 * Talks to the X server over connections separate from that of the program under test. The
 * closing, destroying and killing calls each hand one request to a shared helper, which turns the
 * server's error reply into a false result. The key watcher instead keeps its connection open for
 * its lifetime, so presses queue there between waits.
 */
#include "tests/frontends/x11_close.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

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
  // Xlib has one error handler for the whole process, so the previous one goes back once the
  // answer is in.
  XErrorHandler before = XSetErrorHandler(note_refusal);
  bool sent = request(d);
  // Requests such as XDestroyWindow are only buffered; the round trip brings any error in while
  // note_refusal is still installed.
  XSync(d, False);
  XSetErrorHandler(before);
  XCloseDisplay(d);
  return sent && !g_refused;
}
}  // namespace

bool close_like_a_window_manager(const std::string& display, const std::string& window) {
  return ask(display, [&](Display* d) {
    Window w = std::stoul(window);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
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
  // True means look up only: None tells that no client has ever interned the name on this server.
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

struct KeyPresses::Watch {
  Display* display = nullptr;
  KeyCode code = 0;
  // Running total across calls: after wait_for(1), wait_for(3) needs two more.
  int seen = 0;
};

KeyPresses::KeyPresses(const std::string& display, const std::string& window, const char* key)
    : watch_(std::make_unique<Watch>()) {
  watch_->display = XOpenDisplay(display.c_str());
  if (!watch_->display) return;
  watch_->code = XKeysymToKeycode(watch_->display, XStringToKeysym(key));
  XSelectInput(watch_->display, Window(std::stoul(window)), KeyPressMask);
  // The selection is in force at the server before the constructor returns, so a press sent next
  // is counted.
  XSync(watch_->display, False);
}

KeyPresses::~KeyPresses() {
  if (watch_->display) XCloseDisplay(watch_->display);
}

bool KeyPresses::wait_for(int count, double seconds) {
  Display* d = watch_->display;
  if (!d || !watch_->code) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (watch_->seen < count) {
    // Xlib may already hold events it has read, which poll on the socket would not report, so the
    // queue is drained first.
    while (watch_->seen < count && XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == KeyPress && ev.xkey.keycode == watch_->code) ++watch_->seen;
    }
    if (watch_->seen >= count) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    // The result is not needed: the loop checks queue and clock again. Woken 200 ms into a 500 ms
    // wait by another key, it polls for the remaining 300.
    poll(&p, 1, int(left));
  }
  return true;
}

}  // namespace frontend_tests
