/*
 * Settles which vector loops the library runs and reports the choice in the version text. One
 * Choice, built by current() on first use from the host's features and the environment variable,
 * holds the path; current_path and version_line read it and set_path replaces it. choose_path
 * makes the same selection for features its caller supplies and leaves that shared state alone.
 */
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

bool runs_on(const Features& f, Path path) {
  switch (path) {
    case Path::plain:
    case Path::portable: return true;
    case Path::avx2: return f.avx2;
    case Path::avx512: return f.avx512bw;
  }
  return false;
}

// The widest vectors the host has, except on cores that split every 32-byte operation in
// two, where the 16-byte loop is the faster (docs/performance.md).
Path Fastest(const Features& f) {
  if (runs_on(f, Path::avx512)) return Path::avx512;
  if (runs_on(f, Path::avx2) && !f.splits_256) return Path::avx2;
  return Path::portable;
}

// How the path came to be chosen, for the --version line.
struct Choice {
  Path path;
  std::string asked;  // VGAKIT_FILTER_PATH, when set
  bool honoured;      // it named a path this host runs
};

Choice choice(const Features& f, const char* asked) {
  Choice c{Fastest(f), asked ? asked : "", false};
  for (Path p : {Path::plain, Path::portable, Path::avx2, Path::avx512}) {
    // Matching against path_name makes the accepted words the printed ones: on x86 "sse" selects
    // Path::portable and "portable" matches nothing. With "avx512" asked on a host that has avx2
    // but not avx512bw, nothing is assigned: the path from Fastest stays, honoured stays false,
    // and asked keeps the word for version_line.
    if (asked && c.asked == path_name(p) && runs_on(f, p)) c.path = p, c.honoured = true;
  }
  return c;
}

Choice initial() { return choice(host_features(), std::getenv("VGAKIT_FILTER_PATH")); }

// The path held here is one the host runs, since choice and set_path both check that before
// storing it. Being a function-local static, it is built by the first call, even one made from
// another static initialiser.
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

// The comma expression makes the registration part of an initialiser, so no other code has to call
// it.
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

Features host_features() {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // this may run among the static initialisers
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512bw = __builtin_cpu_supports("avx512bw");
  f.splits_256 = __builtin_cpu_is("znver1");
#endif
  return f;
}

Path choose_path(const Features& features, const char* asked) {
  return choice(features, asked).path;
}

bool path_runs(Path path) { return runs_on(host_features(), path); }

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
