#include "pc/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {

ClockKind MachineOptions::clock_kind() const {
  if (clock) return *clock;
  return display == DisplayKind::none ? ClockKind::virtual_clock : ClockKind::real;
}

namespace {

bool parse_uint(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > max) return false;
  *out = v;
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, MachineOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") { o->help = true; continue; }
    if (arg == "--version") { o->version = true; continue; }
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) != 0 || eq == std::string::npos) {
      *error = "unknown option '" + arg + "' (these programs take no arguments; see --help)";
      return false;
    }
    std::string name = arg.substr(2, eq - 2), value = arg.substr(eq + 1);
    uint64_t n = 0;
    auto bad = [&](const std::string& what) {
      *error = "--" + name + ": " + what + ", not '" + value + "'";
      return false;
    };
    if (name == "display") {
      if (value == "auto") o->display = DisplayKind::automatic;
      else if (value == "window") o->display = DisplayKind::window;
      else if (value == "terminal") o->display = DisplayKind::terminal;
      else if (value == "none") o->display = DisplayKind::none;
      else return bad("expected auto, window, terminal or none");
    } else if (name == "keys") {
      auto keys = parse_key_script(value, error);
      if (!keys) return false;
      o->keys = std::move(*keys);
    } else if (name == "record") {
      if (value.empty()) return bad("expected a directory");
      o->record_dir = value;
    } else if (name == "clock") {
      if (value == "real") o->clock = ClockKind::real;
      else if (value == "virtual") o->clock = ClockKind::virtual_clock;
      else return bad("expected real or virtual");
    } else if (name == "ticks") {
      if (!parse_uint(value, kTicksPerDay - 1, &n)) return bad("expected 0 to 1573039");
      o->ticks = uint32_t(n);
    } else if (name == "polls-per-tick") {
      if (!parse_uint(value, 1000000000, &n) || n == 0) return bad("expected a count from 1");
      o->polls_per_tick = uint32_t(n);
    } else if (name == "vbe") {
      if (value == "present") o->vbe = VbeKind::present;
      else if (value == "absent") o->vbe = VbeKind::absent;
      else if (value == "no-10f") o->vbe = VbeKind::no_10f;
      else if (value == "no-info") o->vbe = VbeKind::no_info;
      else return bad("expected present, absent, no-10f or no-info");
    } else if (name == "vbe-granularity") {
      if (!parse_uint(value, 64, &n)) return bad("expected 0 to 64 (KB)");
      o->vbe_granularity_kb = uint16_t(n);
    } else if (name == "heap") {
      if (!parse_uint(value, kMaxHeapBytes, &n))
        return bad("expected 0 to " + std::to_string(kMaxHeapBytes) + " bytes");
      o->heap_bytes = uint32_t(n);
    } else if (name == "timeout") {
      char* end = nullptr;
      errno = 0;
      double t = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || errno != 0 || !(t > 0) || t > 1e7)
        return bad("expected a positive number of seconds");
      o->timeout_seconds = t;
    } else if (name == "aspect") {
      if (value == "on") o->aspect = true;
      else if (value == "off") o->aspect = false;
      else return bad("expected on or off");
    } else {
      *error = "unknown option '--" + name + "' (see --help)";
      return false;
    }
  }
  return true;
}

std::string usage(const std::string& program) {
  return "Usage: " + program + " [MACHINE OPTION...]\n"
         "A DOS program running on vgakit's emulated PC. The program itself takes no\n"
         "arguments; these options set up the machine it runs on.\n"
         "\n"
         "  --display=auto|window|terminal|none  where the screen goes (auto: a window when a\n"
         "                              display server is reachable, else the terminal when\n"
         "                              stdout is one, else none)\n"
         "  --keys=SCRIPT               keys typed ahead of the user: tokens separated by\n"
         "                              spaces, a printable character or <space> <enter>\n"
         "                              <esc> <tab> <bs> <up> <down> <left> <right> <home>\n"
         "                              <end> <pgup> <pgdn> <ins> <del> <f1>..<f12>; 'N:key'\n"
         "                              holds a key back until the N-th keyboard poll\n"
         "  --record=DIR                screenshots DIR/0001.png ... at each key read, and\n"
         "                              DIR/exit.png at the end\n"
         "  --clock=real|virtual        real: host time; virtual: deterministic, time moves\n"
         "                              only with keyboard polls (default: virtual with\n"
         "                              --display=none, else real)\n"
         "  --ticks=N                   the BIOS tick count at start\n"
         "  --polls-per-tick=N          virtual clock: keyboard polls per tick (default 1)\n"
         "  --vbe=present|absent|no-10f|no-info  the VESA BIOS the machine has\n"
         "  --vbe-granularity=KB        window granularity reported for mode 0x10F (64)\n"
         "  --heap=BYTES                the programs' heap (default " +
         std::to_string(kMaxHeapBytes) + ")\n"
         "  --timeout=SECONDS           end the run after this much host time, status 124\n"
         "                              (default 60 with --display=none)\n"
         "  --aspect=on|off             window: 4:3 aspect correction (default on)\n"
         "  --help, --version\n"
         "\n"
         "Exit status: the program's own; 2 for a bad option or key script; 124 on time-out;\n"
         "125 when a headless run waits for a key the script no longer holds; 130 when the\n"
         "run is interrupted.\n";
}

}  // namespace pc
