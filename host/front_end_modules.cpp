// Loading the front ends built as modules. A module is looked for, in this order: in
// lib/vgakit beside the code that loads it (the program, or a shared library holding the
// host: bin/ and lib/vgakit/ side by side in the build tree and in an install, wherever it
// was moved), in the kit's lib/vgakit that a program built with the kit was pointed at, and
// where this build installs them (its install prefix and the package's).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/front_end_registry.h"

// Given by host/CMakeLists.txt: the modules this build makes ("vgakit-window vgakit-terminal")
// and the directories it installs them to (":" between them).
#ifndef VGAKIT_FRONT_END_MODULES_BUILT
#define VGAKIT_FRONT_END_MODULES_BUILT ""
#endif
#ifndef VGAKIT_FRONT_END_INSTALL_DIRS
#define VGAKIT_FRONT_END_INSTALL_DIRS ""
#endif

namespace host {

using namespace ::machine;

namespace {

std::string g_fallback_dir;

std::string module_file(const FrontEndEntry& entry) {
  return std::string("vgakit-") + entry.name + ".so";
}

std::string directory_of(std::string path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The directories to look in, in order, each once.
std::vector<std::string> module_dirs() {
  std::vector<std::string> dirs;
  auto add = [&](std::string dir) {
    if (dir.empty()) return;
    dir = std::filesystem::path(dir).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    for (const std::string& d : dirs)
      if (d == dir) return;
    dirs.push_back(std::move(dir));
  };
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, size_t(n)) : std::string();
  // The object this function is linked into: the program itself when the host is linked in
  // statically (as the kit's libvgakit.a is), else the shared library that holds it.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&module_dirs), &info) && info.dli_fname &&
      info.dli_fname[0] == '/')
    add(directory_of(info.dli_fname) + "/../lib/vgakit");
  if (!program.empty()) add(directory_of(program) + "/../lib/vgakit");
  add(g_fallback_dir);
  std::stringstream installed(VGAKIT_FRONT_END_INSTALL_DIRS);
  for (std::string dir; std::getline(installed, dir, ':');) add(dir);
  return dirs;
}

}  // namespace

void set_front_end_module_fallback(std::string dir) { g_fallback_dir = std::move(dir); }

bool front_end_module_present(const FrontEndEntry& entry) {
  std::stringstream built(VGAKIT_FRONT_END_MODULES_BUILT);
  for (std::string name; built >> name;)
    if (name + ".so" == module_file(entry)) return true;
  return false;
}

std::unique_ptr<FrontEnd> load_front_end_module(const FrontEndEntry& entry,
                                                const MachineOptions& options,
                                                std::string* error) {
  const std::string prefix = std::string("the ") + entry.name + " front end ";
  if (!front_end_module_present(entry)) {
    *error = prefix + "was not built (it needs " + entry.needs + ")";
    return nullptr;
  }
  const std::vector<std::string> dirs = module_dirs();
  std::string first;  // the first place looked in, for a module found nowhere
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + module_file(entry);
    if (first.empty()) first = path;
    if (access(path.c_str(), F_OK) != 0) continue;
    // Kept loaded for the rest of the process: its threads and exit handlers may outlive
    // the run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      *error = prefix + "cannot be loaded from " + path + ": " + (why ? why : "dlopen failed");
      return nullptr;
    }
    auto maker = reinterpret_cast<FrontEndMaker>(dlsym(module, "vgakit_make_front_end"));
    if (!maker) {
      *error = prefix + "cannot be loaded from " + path + ": it has no vgakit_make_front_end";
      return nullptr;
    }
    return maker(options, error);
  }
  // Found nowhere: what dlopen says of the first place, and where else it was looked for.
  const char* why = dlopen(first.c_str(), RTLD_NOW | RTLD_LOCAL) ? nullptr : dlerror();
  std::string also;
  for (size_t i = 1; i < dirs.size(); ++i) also += (i == 1 ? "" : ", ") + dirs[i];
  *error = prefix + "cannot be loaded: " + (why ? why : first + ": not found") +
           (also.empty() ? "" : " (nor is " + module_file(entry) + " in " + also + ")");
  return nullptr;
}

}  // namespace host
