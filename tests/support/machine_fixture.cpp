/*
 * Builds machine options from key scripts and gives tests a fixture's video mode and screen
 * memory.
 */
#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

#include "lib/video_mode.h"

namespace testing_support {

host::MachineOptions with_keys(const std::string& script) {
  host::MachineOptions o = headless_options();
  std::string error;
  auto keys = machine::parse_key_script(script, &error);
  // A bad script is a non-fatal failure: the test runs on with the default keys.
  if (keys) o.keys = *keys;
  else ADD_FAILURE() << script << ": " << error;
  return o;
}

void MachineFixture::set_mode(uint8_t mode) { SetVideoMode(mode); }

const uint8_t* MachineFixture::screen() { return machine_->vga().video_memory(); }

}  // namespace testing_support
