// main() of the browser module: argv[0] names one of the programs linked into it; the rest
// are its machine options. Console text goes to the page as it is written.
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guide/program_help.h"
#include "host/platform.h"
#include "host/web/fine_clock.h"
#include "host/web/web_host.h"
#include "host/web/web_programs.h"

namespace {

std::FILE* page_stream(int stream) {
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
    web_host_text(int(reinterpret_cast<intptr_t>(cookie)), data, int(size));
    return ssize_t(size);
  };
  std::FILE* file = fopencookie(reinterpret_cast<void*>(intptr_t(stream)), "w", io);
  if (file) setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

}  // namespace

// The steady clock every part of the run reads (the machine's time, the beam, the tick word,
// the turns): performance.now() made fine between its steps (host/web/fine_clock.h). The
// definition here is linked ahead of the runtime's own.
extern "C" int clock_gettime(clockid_t clock, struct timespec* ts) {
  static host::FineClock fine;
  double ms;
  if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW) {
    ms = fine.now(web_host_now());
  } else if (clock == CLOCK_REALTIME) {
    ms = web_host_date_now();
  } else {
    errno = EINVAL;
    return -1;
  }
  const double seconds = ms / 1000;
  ts->tv_sec = time_t(seconds);
  ts->tv_nsec = long((seconds - double(ts->tv_sec)) * 1e9);
  return 0;
}

int main(int argc, char** argv) {
  std::FILE* out = page_stream(1);
  std::FILE* err = page_stream(2);
  std::string name = argc > 0 ? argv[0] : "";
  int (*entry)() = nullptr;
  // (A module of one program compiled by the editor's server has it under the name "", which
  // takes any name.)
  for (const WebProgram& p : kWebPrograms)
    if (name == p.name || !*p.name) entry = p.entry;
  if (!entry) {
    // The name as the address spells it, on one line: a control character as %0A, ...
    std::string shown;
    for (unsigned char c : name) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      shown += c < 0x20 || c == 0x7f ? std::string(hex) : std::string(1, char(c));
    }
    std::fprintf(err, "no program '%s' in this module\n", shown.c_str());
    std::exit(2);
  }
  vgakit::guide::set_program_help(name);
  // The sample pictures are packaged into /assets, where ./run starts the programs too.
  if (chdir("/assets") != 0) std::fputs("vgakit: no /assets in the module\n", err);
  int status = host::platform_main(argc, argv, entry, host::make_front_end, out, err);
  std::fflush(out);
  std::fflush(err);
  // After an Asyncify resume the runtime no longer sees main's return: exit() reports it.
  std::exit(status);
}
