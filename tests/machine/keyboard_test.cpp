// The BIOS keyboard: two-code keys, the key script and its gates.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

using testing_support::with_keys;

TEST(Keyboard, CodesAsGetchGivesThem) {
  struct Case {
    const char* script;
    std::vector<int> codes;
  } cases[] = {
      {"a Z / = : 0", {'a', 'Z', '/', '=', ':', '0'}},
      {"<space> <enter> <esc> <tab> <bs>", {32, 13, 27, 9, 8}},
      {"<up> <down> <left> <right>", {0, 0x48, 0, 0x50, 0, 0x4B, 0, 0x4D}},
      {"<home> <end> <pgup> <pgdn> <ins> <del>",
       {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53}},
      {"<f1> <f10> <f11> <f12>", {0, 0x3B, 0, 0x44, 0, 0x85, 0, 0x86}},
      {"  a   b  ", {'a', 'b'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    MachineFixture f(with_keys(c.script));
    for (int code : c.codes) {
      EXPECT_NE(kbhit(), 0);
      EXPECT_EQ(getch(), code);
    }
    EXPECT_EQ(kbhit(), 0);
  }
}

TEST(Keyboard, KbhitDoesNotConsumeAndSeesTheSecondCode) {
  MachineFixture f(with_keys("<f5>"));
  for (int i = 0; i < 3; ++i) EXPECT_NE(kbhit(), 0);
  EXPECT_EQ(getch(), 0);
  EXPECT_NE(kbhit(), 0);  // the scan code is still waiting
  EXPECT_EQ(getch(), 0x3F);
  EXPECT_EQ(kbhit(), 0);
}

TEST(KeyScript, GatedKeysWaitForTheirPollAndForTheKeysAhead) {
  // "3:a 5:b c": a at poll 3, b at poll 5, c right after b.
  MachineFixture f(with_keys("3:a 5:b c"));
  std::vector<int> seen;  // poll number at which each key was read
  for (int poll = 1; poll <= 8; ++poll)
    if (kbhit()) {
      seen.push_back(poll);
      getch();
    }
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 6}));
}

TEST(KeyScript, AGetchTakesAHeldBackKeyAtOnce) {
  MachineFixture f(with_keys("1000:x"));
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(*my_clock, 1);
}

TEST(KeyScript, MoreKeysThanTheBufferHoldsAllArrive) {
  std::string script;
  for (int i = 0; i < 40; ++i) script += std::string(1, char('A' + i % 26)) + " ";
  MachineFixture f(with_keys(script));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(getch(), 'A' + i % 26) << i;
}

TEST(KeyScript, Parsing) {
  struct Case {
    const char* script;
    std::vector<std::pair<uint16_t, uint64_t>> keys;  // word, gate
  } cases[] = {
      {"", {}},
      {"a", {{0x1E61, 0}}},
      {"A", {{0x1E41, 0}}},
      {"1:a", {{0x1E61, 1}}},
      {"300:a 600:x", {{0x1E61, 300}, {0x2D78, 600}}},
      {":", {{0x273A, 0}}},
      {"7::", {{0x273A, 7}}},
      {"12:<up>", {{0x4800, 12}}},
      // The longest gate the script takes: twelve digits.
      {"999999999999:a", {{0x1E61, 999999999999}}},
      {"<f12> ~", {{0x8600, 0}, {0x297E, 0}}},
      // Names in any case.
      {"<UP> <F1> 3:<Space> <PgDn>", {{0x4800, 0}, {0x3B00, 0}, {0x3920, 3}, {0x5100, 0}}},
      {"< >", {{0x333C, 0}, {0x343E, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    auto keys = machine::parse_key_script(c.script, &error);
    ASSERT_TRUE(keys) << error;
    ASSERT_EQ(keys->size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ((*keys)[i].word, c.keys[i].first);
      EXPECT_EQ((*keys)[i].not_before_poll, c.keys[i].second);
    }
  }
}

TEST(KeyScript, ErrorsNameTheToken) {
  struct Case {
    const char* script;
    const char* token;  // the error names it
  } cases[] = {
      {"ab", "'ab'"},          {"<nope>", "'<nope>'"},    {"<>", "'<>'"},
      {"<up", "'<up'"},        {"0:a", "'0:a'"},          {"1:", "'1:'"},
      {"x:a", "'x:a'"},        {":a", "':a'"},             {"a\tb", "'a\tb'"},
      {"<a>", "'<a>'"},        {"<:>", "'<:>'"},          {"<f 1>", "'<f'"},
      {"99999999999999:a", "'99999999999999:a'"},
      {"1000000000000:a", "'1000000000000:a'"},  // thirteen digits
      {"a é", "'\xC3\xA9'"},  {"5:<f13>", "'5:<f13>'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    EXPECT_FALSE(machine::parse_key_script(c.script, &error));
    EXPECT_NE(error.find(c.token), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// The error line says what was probably meant.
TEST(KeyScript, ErrorsSayWhatAKeyIs) {
  const std::string names =
      "<space> <enter> <esc> <tab> <bs> <up> <down> <left> <right> <home> <end> <pgup> <pgdn> "
      "<ins> <del> <f1>..<f12>";
  struct Case {
    const char* script;
    std::string error;
  } cases[] = {
      {"ab", "unknown key 'ab': keys are separated by spaces ('a b')"},
      {"x 20:qx", "unknown key '20:qx': keys are separated by spaces ('20:q x')"},
      {"<a>", "unknown key '<a>': a character key is written alone, 'a'"},
      {"<nope>", "unknown key '<nope>': a key is one printable ASCII character or one of " + names},
      {"<up", "unknown key '<up': a key is one printable ASCII character or one of " + names},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(machine::parse_key_script(c.script, &error));
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// Held keys and mouse steps: parsed, and written back as the same text.
TEST(KeyScript, HeldKeysAndMouseSteps) {
  using A = machine::ScriptAction;
  struct Step {
    A action;
    uint16_t word;
    uint64_t gate;
    int x, y;
  };
  struct Case {
    const char* script;
    std::vector<Step> steps;
  } cases[] = {
      {"down=a up=a", {{A::down, 0x1E61, 0, 0, 0}, {A::up, 0x1E61, 0, 0, 0}}},
      {"down=<left> 200:up=<left>", {{A::down, 0x4B00, 0, 0, 0}, {A::up, 0x4B00, 200, 0, 0}}},
      {"down== up==", {{A::down, 0x0D3D, 0, 0, 0}, {A::up, 0x0D3D, 0, 0, 0}}},
      {"mouse=0,0 mouse=639,399 5:mouse=160,100",
       {{A::mouse, 0, 0, 0, 0}, {A::mouse, 0, 0, 639, 399}, {A::mouse, 0, 5, 160, 100}}},
      {"buttons=0 buttons=7 9:buttons=1",
       {{A::buttons, 0, 0, 0, 0}, {A::buttons, 0, 0, 7, 0}, {A::buttons, 0, 9, 1, 0}}},
      {"= a", {{A::type, 0x0D3D, 0, 0, 0}, {A::type, 0x1E61, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    auto keys = machine::parse_key_script(c.script, &error);
    ASSERT_TRUE(keys) << error;
    ASSERT_EQ(keys->size(), c.steps.size());
    for (size_t i = 0; i < keys->size(); ++i) {
      const machine::ScriptedKey& k = (*keys)[i];
      const Step& want = c.steps[i];
      EXPECT_EQ(k.action, want.action) << i;
      if (want.action != A::mouse && want.action != A::buttons) {
        EXPECT_EQ(k.word, want.word) << i;
      }
      EXPECT_EQ(k.not_before_poll, want.gate) << i;
      EXPECT_EQ(k.x, want.x) << i;
      EXPECT_EQ(k.y, want.y) << i;
    }
    EXPECT_EQ(machine::key_script_text(*keys), c.script);
  }
  struct Bad {
    const char* script;
    const char* says;
  } bad[] = {
      {"mouse=640,0", "mouse=X,Y with X 0-639 and Y 0-399, not 'mouse=640,0'"},
      {"mouse=1,400", "not 'mouse=1,400'"},
      {"mouse=1", "not 'mouse=1'"},
      {"mouse=,1", "not 'mouse=,1'"},
      {"mouse=-1,1", "not 'mouse=-1,1'"},
      {"buttons=8", "buttons=N with N 0-7, not 'buttons=8'"},
      {"buttons=", "not 'buttons='"},
      {"down=ab", "unknown key 'down=ab'"},
      {"up=<nope>", "unknown key 'up=<nope>'"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(machine::parse_key_script(b.script, &error)) << b.script;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(Keyboard, TypedKeysBeyondTheBufferAreDropped) {
  machine::Keyboard k;
  for (size_t i = 0; i < machine::Keyboard::kBufferSize; ++i) EXPECT_TRUE(k.type(0x1E61));
  EXPECT_FALSE(k.type(0x3062));
  EXPECT_EQ(k.buffered(), machine::Keyboard::kBufferSize);
}

// What --keys-out writes reads back as the same keys: each word as its character, its name or
// its BIOS word in hex, with its gate, and the tick count first.
TEST(KeyScript, WrittenScriptsReadBack) {
  struct Case {
    std::vector<machine::ScriptedKey> keys;
    std::optional<uint32_t> ticks;
    const char* text;
  } cases[] = {
      {{{0x1E61, 300}, {0x2D78, 600}}, 1234, "ticks=1234 300:a 600:x"},
      {{{0x1E61, 0}, {0x3920, 0}, {0x1C0D, 2}, {0x4800, 9}}, 0, "ticks=0 a <space> 2:<enter> 9:<up>"},
      // Ctrl+A, Shift+F1, keypad Enter: no name covers them.
      {{{0x1E01, 0}, {0x5400, 5}, {0xE00D, 6}}, std::nullopt, "<0x1E01> 5:<0x5400> 6:<0xE00D>"},
      // Shift+Tab, a word below 0x1000, in four digits; keypad +, whose character the main
      // keyboard's + would give another word.
      {{{0x0F00, 0}, {0x4E2B, 3}}, std::nullopt, "<0x0F00> 3:<0x4E2B>"},
      {{{0x273A, 1}, {0x2B5C, 1}}, 1573039, "ticks=1573039 1:: 1:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(machine::key_script_text(c.keys, c.ticks), c.text);
    std::string error;
    std::optional<uint32_t> ticks;
    auto keys = machine::parse_key_script(c.text, &error, &ticks);
    ASSERT_TRUE(keys) << error;
    EXPECT_EQ(ticks, c.ticks);
    ASSERT_EQ(keys->size(), c.keys.size());
    for (size_t i = 0; i < keys->size(); ++i) {
      EXPECT_EQ((*keys)[i].word, c.keys[i].word);
      EXPECT_EQ((*keys)[i].not_before_poll, c.keys[i].not_before_poll);
    }
  }
  // The tick token only where the caller takes it, and within a day.
  std::string error;
  std::optional<uint32_t> ticks;
  EXPECT_FALSE(machine::parse_key_script("ticks=5 a", &error));
  for (const char* bad : {"ticks=1573040", "ticks=", "ticks=-1", "ticks=12345678"}) {
    EXPECT_FALSE(machine::parse_key_script(bad, &error, &ticks)) << bad;
    EXPECT_NE(error.find("tick count at start"), std::string::npos) << error;
  }
  EXPECT_FALSE(machine::parse_key_script("<0x12>", &error));
}

// Typed keys are noted at the poll where the program first sees them: a kbhit's own poll; a
// getch's poll and one (a kbhit at that poll did not see it); before any poll, none.
TEST(Keyboard, TypedKeysAreNotedWhereTheProgramSawThem) {
  MachineFixture f;
  host::Machine& m = f.machine();
  m.keyboard().type(0x1E61);  // a, before anything
  EXPECT_EQ(m.getch(), 'a');
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m.kbhit());
  m.keyboard().type(0x3062);  // b, seen by the fifth kbhit
  EXPECT_TRUE(m.kbhit());
  EXPECT_EQ(m.getch(), 'b');
  m.keyboard().type(0x2E63);  // c, typed after the fifth kbhit: only getch sees it
  m.keyboard().type(0x2064);  // d, with it
  EXPECT_EQ(m.getch(), 'c');
  EXPECT_TRUE(m.kbhit());     // the sixth sees d, already noted by getch
  EXPECT_EQ(m.getch(), 'd');
  EXPECT_EQ(machine::key_script_text(m.keyboard().taken()), "a 5:b 6:c 6:d");
}

// On the real clock, time passes before the program first reads the tick word (a browser's
// module starting, a window opening): the replay starts where that first read was, less what
// the virtual clock would have counted by then (here, 18 polls: one tick at 18 a tick).
TEST(Keyboard, AReplayStartsWhereTheFirstTickReadWas) {
  auto o = testing_support::headless_options();
  o.clock = machine::ClockKind::real;
  o.ticks = 1000;
  o.polls_per_tick = 18;
  MachineFixture f(o);
  host::Machine& m = f.machine();
  EXPECT_EQ(m.replay_start_ticks(), 1000u);
  for (int i = 0; i < 18; ++i) m.kbhit();
  m.timer().hold(-10.0);  // ten seconds passed: 182 ticks
  const uint16_t first = m.tick_word();
  EXPECT_GE(first, 1182);
  EXPECT_EQ(m.replay_start_ticks(), first - 1u);
  m.timer().hold(-10.0);
  m.tick_word();
  EXPECT_EQ(m.replay_start_ticks(), first - 1u) << "only the first read counts";
}

}  // namespace
