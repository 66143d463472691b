#include "lib/vector_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "util/version.h"

namespace vgakit::vector_path {

namespace {

bool is_x86() {
#if defined(__x86_64__) || defined(__i386__)
  return true;
#else
  return false;
#endif
}

// The widest vectors the host has, except on AMD's first Zen cores (family 17h, Zen and
// Zen+), which split every 32-byte operation in two: there the 16-byte loop was the faster
// (measured with bench_side_by_side). On a Zen 5 host the 64-byte loop is the fastest for
// every kernel, the 32-byte one next (docs/performance.md).
Path Fastest() {
  if (path_runs(Path::avx512)) return Path::avx512;
#if defined(__x86_64__) || defined(__i386__)
  if (path_runs(Path::avx2) && !__builtin_cpu_is("znver1")) return Path::avx2;
#endif
  return Path::portable;
}

// How the path came to be chosen, for the --version line.
struct Choice {
  Path path;
  std::string asked;  // VGAKIT_FILTER_PATH, when set
  bool honoured;      // it named a path this host runs
};

Choice initial() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // this may run among the static initialisers
#endif
  Choice c{Fastest(), "", false};
  if (const char* asked = std::getenv("VGAKIT_FILTER_PATH")) {
    c.asked = asked;
    for (Path p : {Path::plain, Path::portable, Path::avx2, Path::avx512}) {
      if (c.asked == path_name(p) && path_runs(p)) c.path = p, c.honoured = true;
    }
  }
  return c;
}

Choice& current() {
  static Choice choice = initial();
  return choice;
}

std::string version_line() {
  const Choice& c = current();
  std::string line = std::string("vector path: ") + path_name(c.path);
  if (c.honoured) return line + " (VGAKIT_FILTER_PATH)";
  std::string runs;
  for (Path p : {Path::plain, Path::portable, Path::avx2, Path::avx512})
    if (path_runs(p)) runs += std::string(runs.empty() ? "" : "|") + path_name(p);
  if (!c.asked.empty())
    return line + " (VGAKIT_FILTER_PATH='" + c.asked + "' is not one this host runs: " + runs + ")";
  return line + " (the fastest this host runs; VGAKIT_FILTER_PATH=" + runs + " sets one)";
}

const bool kNamedInVersion = (util::add_version_line(&version_line), true);

}  // namespace

const char* path_name(Path path) {
  switch (path) {
    case Path::plain: return "plain";
    case Path::portable: return is_x86() ? "sse" : "portable";
    case Path::avx2: return "avx2";
    case Path::avx512: return "avx512";
  }
  return "?";
}

bool path_runs(Path path) {
  switch (path) {
    case Path::plain:
    case Path::portable: return true;
#if defined(__x86_64__) || defined(__i386__)
    case Path::avx2: return __builtin_cpu_supports("avx2");
    case Path::avx512: return __builtin_cpu_supports("avx512bw");
#else
    case Path::avx2:
    case Path::avx512: return false;
#endif
  }
  return false;
}

bool has_vbmi() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx512vbmi");
#else
  return false;
#endif
}

Path current_path() { return current().path; }

Path set_path(Path path) {
  Choice& c = current();
  const Path previous = c.path;
  if (path_runs(path)) c.path = path;
  return previous;
}

}  // namespace vgakit::vector_path
