// The front ends' machine hotkeys as the machine takes them: the speed halved and doubled,
// max past the top, pause and resume; and the title that tells them.
#include <gtest/gtest.h>

#include <deque>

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
    options.clock = machine::ClockKind::virtual_clock;  // a frame, and so a pump, at every poll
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

}  // namespace
