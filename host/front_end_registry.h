// The front ends this build has: a table of entries, one defined by each front end's own
// unit (host/window, host/terminal, host/web) and listed by the build in the order they are tried
// for --display=auto.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/front_end.h"
#include "host/options.h"

namespace host {

using namespace ::machine;

using FrontEndMaker = std::unique_ptr<FrontEnd> (*)(const MachineOptions& options,
                                                     std::string* error);

struct FrontEndEntry {
  DisplayKind kind;
  const char* name;         // as --display names it
  const char* description;  // what it shows the screen on
  const char* needs;        // what building it needs (a Debian package)
  // True when it is worth trying for --display=auto on this host: cheap, loads nothing.
  bool (*available)();
  // The front end, started; null with the reason in `error` when it cannot start.
  FrontEndMaker make;
};

// The entries, in the order --display=auto tries them.
std::span<const FrontEndEntry* const> front_ends();

// What --display=auto tries on this host, in order (none: run headless).
std::vector<DisplayKind> automatic_displays();

// The front end for `kind` (not automatic); null for none, or when that front end was not
// built or cannot start (the reason goes to `error`).
std::unique_ptr<FrontEnd> make_front_end(DisplayKind kind, const MachineOptions& options,
                                         std::string* error);

// Front ends built as modules (the window's and the terminal's, so that a run without them
// maps none of their libraries): vgakit-NAME.so in lib/vgakit beside the program's bin/ (or
// in the places below), loaded when first made. Each module defines vgakit_make_front_end (a
// FrontEndMaker). True when this build makes the module: worth trying, and a load that then
// fails says where it looked and why.
bool front_end_module_present(const FrontEndEntry& entry);
// Where to look for the modules when the program's own place has none: a program built with
// the kit, outside the tree, finds the kit's (empty: nowhere else); then where the build
// installs them.
void set_front_end_module_fallback(std::string dir);
std::unique_ptr<FrontEnd> load_front_end_module(const FrontEndEntry& entry,
                                                const MachineOptions& options, std::string* error);

}  // namespace host

// What a front-end module defines: its front end, started.
#define VGAKIT_FRONT_END_MODULE(maker)                                            \
  extern "C" __attribute__((visibility("default"))) std::unique_ptr<host::FrontEnd> \
  vgakit_make_front_end(const host::MachineOptions& options, std::string* error) {  \
    return maker(options, error);                                                 \
  }
