/*
 * Scripts an arrow key and a letter, then reads them back through getch and kbhit on a headless
 * machine.
 */
#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace {

TEST(Keyboard, TwoCodeKeyGivesZeroThenScanCode) {
  auto o = testing_support::headless_options();
  std::string error;
  o.keys = *pc::parse_key_script("<up> a", &error);
  testing_support::MachineFixture f(o);
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0x48);
  EXPECT_EQ(getch(), 'a');
}

}  // namespace
