// Loading the front ends built as modules, found from the program's own place so that the
// build tree and an install (bin/ and lib/vgakit/ side by side in both) work alike.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

#include "host/front_end_registry.h"

namespace host {

using namespace ::machine;

namespace {

std::string g_fallback_dir;

std::string module_path(const FrontEndEntry& entry) {
  const std::string file = std::string("vgakit-") + entry.name + ".so";
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string beside;
  if (n > 0) {
    beside.assign(exe, size_t(n));
    beside.resize(beside.rfind('/') + 1);
    beside += "../lib/vgakit/" + file;
  }
  if (g_fallback_dir.empty() || access(beside.c_str(), R_OK) == 0) return beside;
  return g_fallback_dir + "/" + file;
}

}  // namespace

void set_front_end_module_fallback(std::string dir) { g_fallback_dir = std::move(dir); }

bool front_end_module_present(const FrontEndEntry& entry) {
  const std::string path = module_path(entry);
  return !path.empty() && access(path.c_str(), R_OK) == 0;
}

std::unique_ptr<FrontEnd> load_front_end_module(const FrontEndEntry& entry,
                                                const MachineOptions& options,
                                                std::string* error) {
  if (!front_end_module_present(entry)) {
    *error = std::string("the ") + entry.name + " front end was not built (it needs " +
             entry.needs + ")";
    return nullptr;
  }
  // Kept loaded for the rest of the process: its threads and exit handlers may outlive the run.
  void* module = dlopen(module_path(entry).c_str(), RTLD_NOW | RTLD_LOCAL);
  auto maker = module ? reinterpret_cast<FrontEndMaker>(dlsym(module, "vgakit_make_front_end"))
                      : nullptr;
  if (!maker) {
    const char* why = dlerror();
    *error = std::string("the ") + entry.name + " front end cannot be loaded: " +
             (why ? why : "it has no vgakit_make_front_end");
    return nullptr;
  }
  return maker(options, error);
}

}  // namespace host
