/*
 * Two routes put a prefixed line on a stream. say builds the whole line as a string and hands it
 * over in one fputs; say_now sends a fixed text with bare write calls. set_message_prefix fills
 * the string and the buffer together, the buffer holding at most 63 characters.
 */
#include "host/messages.h"

#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace host {

namespace {
std::string g_prefix = "vgakit";
// A copy a signal handler may read: written only before the handlers are installed.
char g_prefix_now[64] = "vgakit: ";
}  // namespace

void set_message_prefix(const std::string& program) {
  g_prefix = program;
  std::snprintf(g_prefix_now, sizeof g_prefix_now, "%s: ", program.c_str());
}

const std::string& message_prefix() { return g_prefix; }

void say(std::FILE* err, const char* format, ...) {
  std::string line = g_prefix + ": ";
  va_list args;
  va_start(args, format);
  char buf[512];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the full length without the terminator: 511 fits buf, 512 needs the second
  // pass.
  if (size_t(n) < sizeof buf) {
    line += buf;
  } else {
    std::string big(size_t(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.pop_back();
    line += big;
  }
  line += '\n';
  std::fputs(line.c_str(), err);
}

void say_now(const char* text) {
  (void)!write(STDERR_FILENO, g_prefix_now, std::strlen(g_prefix_now));
  (void)!write(STDERR_FILENO, text, std::strlen(text));
  (void)!write(STDERR_FILENO, "\n", 1);
}

}  // namespace host
