// The front ends' machine hotkeys as the machine takes them: the speed halved and doubled,
// max past the top, pause and resume; and the title that tells them, with the mode a shape
// demo is in, what a key does on a filter demo's screen and the rate in passes a second.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "lib/video_mode.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Log {
  std::deque<std::vector<host::MachineCommand>> to_give;  // one batch per pump or wait
  std::vector<std::string> titles;
  int waits = 0;
};

class CommandingFrontEnd : public host::FrontEnd {
 public:
  explicit CommandingFrontEnd(Log* log) : log_(log) {}
  void present(const machine::Frame&) override {}
  void pump(machine::Keyboard&) override {}
  void wait(machine::Keyboard&, double) override { ++log_->waits; }
  bool quit_requested() const override { return false; }
  void restore() override {}
  std::vector<host::MachineCommand> take_commands() override {
    if (log_->to_give.empty()) return {};
    auto batch = log_->to_give.front();
    log_->to_give.pop_front();
    return batch;
  }
  void set_title(const std::string& title) override { log_->titles.push_back(title); }

 private:
  Log* log_;
};

using C = host::MachineCommand;

TEST(Speed, HotkeysHalveAndDoubleTheLimitAndPauseAndTheTitleTellsIt) {
  struct Case {
    const char* how;
    std::optional<uint32_t> speed;
    std::vector<std::vector<C>> commands;
    std::string last_title;
  } cases[] = {
      {"no limit", std::nullopt, {}, "vgakit \u2014 80\u00D725 text"},
      {"the limit", 1000, {}, "vgakit \u2014 80\u00D725 text \u2014 limit 1,000"},
      {"doubled", 1000, {{C::faster}}, "vgakit \u2014 80\u00D725 text \u2014 limit 2,000"},
      {"halved twice", 1000, {{C::slower, C::slower}},
       "vgakit \u2014 80\u00D725 text \u2014 limit 250"},
      // Past the highest limit: no limit again.
      {"up to max", 60000000, {{C::faster}}, "vgakit \u2014 80\u00D725 text"},
      // From max, before a rate is measured: half of two thousand.
      {"down from max", std::nullopt, {{C::slower}}, "vgakit \u2014 80\u00D725 text \u2014 limit 1,000"},
      {"max stays max", std::nullopt, {{C::faster}}, "vgakit \u2014 80\u00D725 text"},
      // Paused on one pump, resumed during the wait that follows.
      {"paused and resumed", 1000, {{C::pause}, {C::pause}},
       "vgakit \u2014 80\u00D725 text \u2014 limit 1,000"},
  };
  for (const Case& c : cases) {
    Log log;
    for (const auto& batch : c.commands) log.to_give.push_back(batch);
    auto options = testing_support::headless_options();
    // The first poll makes a frame, and so a pump that takes the commands (a pause's second
    // batch is taken in its wait).
    options.clock = machine::ClockKind::virtual_clock;
    options.speed = c.speed;
    host::Machine machine(options, std::make_unique<CommandingFrontEnd>(&log));
    for (int i = 0; i < 8; ++i) kbhit();
    ASSERT_FALSE(log.titles.empty()) << c.how;
    EXPECT_EQ(log.titles.back(), c.last_title) << c.how;
    bool paused_shown = false;
    for (const std::string& t : log.titles)
      paused_shown = paused_shown || t == c.last_title + " \u2014 paused";
    bool pauses = !c.commands.empty() && c.commands[0][0] == C::pause;
    EXPECT_EQ(paused_shown, pauses) << c.how;
    EXPECT_EQ(machine.timer().polls(), 8u) << c.how;
  }
}

// The title after each key the program takes: a shape demo's mode (its first before any key,
// the key's own, or the mode of any other key), and on a filter demo's screens what the next
// key does.
TEST(Title, SaysTheModeTheLastKeyLeftAndWhatAKeyDoesOnAScreen) {
  struct Case {
    const char* how;
    const char* keys;
    std::vector<std::string> screens;
    std::vector<std::string> titles;  // before the first key, then after each
  } cases[] = {
      {"shape demo", "a Q b z", {},
       {"vgakit \u2014 as drawn \u2014 320\u00D7200 256 colours",
        "vgakit \u2014 blurred \u2014 320\u00D7200 256 colours",
        "vgakit \u2014 frozen \u2014 320\u00D7200 256 colours",
        "vgakit \u2014 as drawn \u2014 320\u00D7200 256 colours",
        "vgakit \u2014 frozen \u2014 320\u00D7200 256 colours"}},
      {"filter demo", "a b", {"the picture", "kernel 2"},
       {"vgakit \u2014 screen 1 of 2: the picture \u2014 320\u00D7200 256 colours \u2014 any key: next",
        "vgakit \u2014 screen 2 of 2: kernel 2 \u2014 320\u00D7200 256 colours \u2014 any key: end",
        "vgakit \u2014 320\u00D7200 256 colours"}},
  };
  for (const Case& c : cases) {
    Log log;
    auto options = testing_support::headless_options();
    options.clock = machine::ClockKind::virtual_clock;
    options.keys = *machine::parse_key_script(c.keys, nullptr, nullptr);
    host::Machine machine(options, std::make_unique<CommandingFrontEnd>(&log));
    machine.set_screens(c.screens);
    if (c.screens.empty()) machine.set_modes({{"b", "as drawn"}, {"a", "blurred"}}, "frozen");
    SetVideoMode(0x13);
    // A filter demo's getch names the screen it waits on, then takes its key; a shape demo
    // polls until the title changes (at a frame: on the virtual clock once a frame of host
    // time has passed too), then takes a key. The last title: polls after the last key.
    std::vector<std::string> seen;
    for (size_t k = 0; k < c.titles.size(); ++k) {
      const bool last = k + 1 == c.titles.size();
      if (!c.screens.empty() && !last) {
        getch();
        ASSERT_FALSE(log.titles.empty()) << c.how;
        seen.push_back(log.titles.back());
        continue;
      }
      const size_t before = log.titles.size();
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (log.titles.size() == before && std::chrono::steady_clock::now() < give_up) kbhit();
      ASSERT_FALSE(log.titles.empty()) << c.how;
      seen.push_back(log.titles.back());
      if (c.screens.empty() && !last) getch();
    }
    EXPECT_EQ(seen, c.titles) << c.how;
  }
}

// Over a second of the host's time, the rate the program polls at, as passes a second.
TEST(Title, GivesTheRateAsPassesASecond) {
  Log log;
  host::Machine machine(testing_support::headless_options(), std::make_unique<CommandingFrontEnd>(&log));
  const auto start = std::chrono::steady_clock::now();
  auto rate_shown = [&] {
    return !log.titles.empty() && log.titles.back().find(" passes a second") != std::string::npos;
  };
  while (!rate_shown() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) kbhit();
  ASSERT_TRUE(rate_shown()) << (log.titles.empty() ? "" : log.titles.back());
  EXPECT_EQ(log.titles.back().find("/s"), std::string::npos);
}

}  // namespace
