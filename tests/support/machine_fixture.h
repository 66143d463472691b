// A machine built for a test: headless, virtual clock, options as the test sets them.
#pragma once
#include <memory>
#include <string>

#include "host/machine.h"

namespace testing_support {

inline host::MachineOptions headless_options() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

// Headless, with the key script `script` (a script that does not parse fails the test).
host::MachineOptions with_keys(const std::string& script);

// Headless, with the VESA BIOS as `kind` has it and the window granularity it reports.
inline host::MachineOptions vbe_options(machine::VbeKind kind = machine::VbeKind::present,
                                      uint16_t granularity_kb = 64) {
  host::MachineOptions o = headless_options();
  o.vbe = kind;
  o.vbe_granularity_kb = granularity_kb;
  return o;
}

// Owns a machine that is current for the fixture's lifetime.
class MachineFixture {
 public:
  // `host_out` receives the console text the machine also writes to the host (null: none).
  explicit MachineFixture(const host::MachineOptions& options = headless_options(),
                          std::FILE* host_out = nullptr)
      : machine_(std::make_unique<host::Machine>(options, nullptr, host_out)) {}
  host::Machine& machine() { return *machine_; }
  // Sets the BIOS video mode through int 0x10, as a program does.
  void set_mode(uint8_t mode);
  // The 64000 bytes of the 256-colour screen.
  const uint8_t* screen();

 private:
  std::unique_ptr<host::Machine> machine_;
};

}  // namespace testing_support
