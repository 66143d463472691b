/*
 * Walks the table from front_ends() to list the displays worth trying, or to start the one asked
 * for.
 */
#include "host/front_end_registry.h"

namespace host {

using namespace ::machine;

std::vector<DisplayKind> automatic_displays() {
  std::vector<DisplayKind> kinds;
  for (const FrontEndEntry* entry : front_ends())
    if (entry->available()) kinds.push_back(entry->kind);
  return kinds;
}

std::unique_ptr<FrontEnd> make_front_end(DisplayKind kind, const MachineOptions& options,
                                         std::string* error) {
  for (const FrontEndEntry* entry : front_ends())
    if (entry->kind == kind) return entry->make(options, error);
  // Headless is no failure: for none, null comes back with `error` left untouched.
  if (kind != DisplayKind::none) *error = "this build has no such front end";
  return nullptr;
}

}  // namespace host
