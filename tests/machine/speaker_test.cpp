// The PC speaker: PIT channel 2 through port 0x61 as a square wave, rendered on machine
// time, and --sound-out's WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "machine/pit.h"
#include "machine/speaker.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/tone.h"

namespace {

using testing_support::MachineFixture;

using testing_support::tone_frequency;

TEST(Speaker, TheWaveIsTheDivisorsFrequency) {
  struct Case {
    uint32_t divisor;
  } cases[] = {{2711}, {1193}, {5424}, {65536}, {120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    machine::Speaker sp;
    sp.set(1000, c.divisor, true, true);
    sp.reach(1000 + machine::kPitHz);
    std::vector<int16_t> s(44100);
    sp.render(44100ull * 1000 / machine::kPitHz + 1, 44100, s.data(), s.size());
    const double hz = double(machine::kPitHz) / c.divisor;
    EXPECT_NEAR(tone_frequency(s, 44100), hz, hz * 0.01);
  }
}

TEST(Speaker, LevelsFollowGateAndData) {
  // A sample is the mean level over its span: silence without the data line, the channel's
  // high output without its gate, a wave of both halves with both.
  struct Case {
    bool gate, data;
    int16_t lowest, highest;
  } cases[] = {{false, false, 0, 0},
               {true, false, 0, 0},
               {false, true, machine::Speaker::kAmplitude, machine::Speaker::kAmplitude},
               {true, true, -machine::Speaker::kAmplitude, machine::Speaker::kAmplitude}};
  for (const Case& c : cases) {
    machine::Speaker sp;
    sp.set(0, 2711, c.gate, c.data);  // 440 Hz: 100 samples a period at 44,100 Hz
    std::vector<int16_t> s(441);
    sp.render(0, 44100, s.data(), s.size());
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_EQ(*lo, c.lowest) << c.gate << c.data;
    EXPECT_EQ(*hi, c.highest) << c.gate << c.data;
  }
}

TEST(Speaker, ChangesTakeEffectAtTheirMachineTime) {
  machine::Speaker sp;
  const uint64_t on = machine::kPitHz / 10, off = machine::kPitHz / 5;  // 0.1 s and 0.2 s
  sp.set(on, 2711, true, true);
  sp.set(off, 2711, true, false);
  std::vector<int16_t> s(44100 * 3 / 10);
  sp.render(0, 44100, s.data(), s.size());
  auto nonzero = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (s[i] != 0) return true;
    return false;
  };
  EXPECT_FALSE(nonzero(0, 4410));
  EXPECT_TRUE(nonzero(4411, 8819));
  EXPECT_FALSE(nonzero(8821, s.size()));
  // A change of the data line alone does not restart the channel's count: the wave after
  // it is the same wave, in phase.
  machine::Speaker a, b;
  a.set(0, 2711, true, true);
  b.set(0, 2711, true, true);
  b.set(3000, 2711, true, false);
  b.set(6000, 2711, true, true);
  std::vector<int16_t> wa(200), wb(200);
  a.render(1000, 44100, wa.data(), wa.size());
  b.render(1000, 44100, wb.data(), wb.size());
  EXPECT_EQ(wa, wb);
  // What is forgotten is only what no rendering from there on needs: the change in force
  // at the time stays.
  machine::Speaker kept, forgetful;
  for (machine::Speaker* sp : {&kept, &forgetful}) {
    sp->set(1000, 2711, true, true);
    sp->set(50000, 1355, true, true);
    sp->set(90000, 1355, true, false);
  }
  forgetful.forget_before(60000);
  std::vector<int16_t> k(100), g(100);
  kept.render(60000ull * 44100 / machine::kPitHz + 1, 44100, k.data(), k.size());
  forgetful.render(60000ull * 44100 / machine::kPitHz + 1, 44100, g.data(), g.size());
  EXPECT_EQ(k, g);
  EXPECT_TRUE(std::any_of(g.begin(), g.end(), [](int16_t v) { return v != 0; }));
}

TEST(Speaker, APlayerFollowsTheProgramAndForgetsWhatIsPlayed) {
  machine::Speaker sp;
  sp.set(0, 2711, true, true);
  sp.reach(machine::kPitHz);  // the program is a second in
  machine::SpeakerPlayer player(sp, 48000, 0.05);
  std::vector<int16_t> s(4800);
  player.pull(s.data(), s.size());
  EXPECT_EQ(player.pulled(), 4800u);
  EXPECT_NEAR(tone_frequency(s, 48000), 440.1, 440 * 0.03);
  sp.set(machine::kPitHz + 10, 2711, true, false);  // silence from just past the second
  sp.reach(2 * machine::kPitHz);
  player.pull(s.data(), s.size());  // fell behind by more than a quarter second: skips on
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
}

TEST(Pit, CountsAndReadBack) {
  machine::Pit pit;
  EXPECT_EQ(pit.divisor(0), 65536u);
  EXPECT_FALSE(pit.write_port(0x43, 0xB6, 0));  // channel 2, low then high
  EXPECT_FALSE(pit.write_port(0x42, 0x97, 0));
  EXPECT_TRUE(pit.write_port(0x42, 0x0A, 100));
  EXPECT_EQ(pit.divisor(2), 0x0A97u);
  EXPECT_EQ(pit.counting_since(2), 100u);
  pit.write_port(0x43, 0x80, 110);  // latch channel 2: 10 clocks counted
  EXPECT_EQ(pit.read_port(0x42, 500), 0x8D);
  EXPECT_EQ(pit.read_port(0x42, 500), 0x0A);
  pit.write_port(0x43, 0x26, 0);  // channel 0, high byte only
  pit.write_port(0x40, 0x40, 0);
  EXPECT_EQ(pit.divisor(0), 0x4000u);
  EXPECT_EQ(pit.read_port(0x40, 0x1000), 0x30) << "high byte only: 4000h - 1000h";
  pit.write_port(0x43, 0x16, 0);  // channel 0, low byte only
  pit.write_port(0x40, 0x64, 0);
  EXPECT_EQ(pit.divisor(0), 0x64u);
  EXPECT_EQ(pit.read_port(0x40, 10), 0x64 - 10);
  pit.write_port(0x43, 0x36, 0);
  pit.write_port(0x40, 0, 0);
  pit.write_port(0x40, 0, 0);
  EXPECT_EQ(pit.divisor(0), 65536u) << "a count of 0 is 65536";
}

TEST(Speaker, Port61ReadsBackItsBitsTheRefreshToggleAndTheChannelsOutput) {
  MachineFixture f;
  outp(0x43, 0xB6);
  outp(0x42, 100);  // a period of 100 clocks, about 84 microseconds
  outp(0x42, 0);
  outp(0x61, 0x02);  // the data line alone: the channel's output rests high
  int refresh_changes = 0, out_low = 0;
  uint8_t last = inp(0x61);
  EXPECT_EQ(last & 0x0F, 0x02);
  for (int i = 0; i < 150; ++i) {  // each read a microsecond of the virtual clock
    const uint8_t v = inp(0x61);
    refresh_changes += ((v ^ last) & 0x10) != 0;
    out_low += (v & 0x20) == 0;
    last = v;
  }
  EXPECT_NEAR(refresh_changes, 150 * 1193182 / 18 / 1000000, 2) << "every 18 clocks";
  EXPECT_EQ(out_low, 0);
  outp(0x61, 0x03);  // gate on: a square wave, low half the time
  out_low = 0;
  for (int i = 0; i < 1000; ++i) out_low += (inp(0x61) & 0x20) == 0;
  EXPECT_NEAR(out_low, 500, 30);
}

TEST(Speaker, SoundAndNosoundDriveThePorts) {
  MachineFixture f;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  f.machine().on_port_write = [&](uint16_t port, uint8_t v) { writes.push_back({port, v}); };
  sound(440);  // 1,193,182 / 440 = 2711 = 0A97h
  EXPECT_EQ(f.machine().pit().divisor(2), 2711u);
  EXPECT_EQ(inp(0x61) & 3, 3);
  nosound();
  EXPECT_EQ(inp(0x61) & 3, 0);
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[0], (std::pair<uint16_t, uint8_t>{0x43, 0xB6}));
  EXPECT_EQ(writes[1], (std::pair<uint16_t, uint8_t>{0x42, 0x97}));
  EXPECT_EQ(writes[2], (std::pair<uint16_t, uint8_t>{0x42, 0x0A}));
}

TEST(Speaker, DelayWaitsOnTheVirtualClock) {
  MachineFixture f;
  const uint16_t before = *my_clock;
  delay(1100);  // 20.03 ticks
  EXPECT_EQ(uint16_t(*my_clock - before), 20);
}

uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

TEST(Speaker, SoundOutWritesWhatThePitPlayedTheSameEveryRun) {
  std::string wavs[2];
  for (std::string& wav : wavs) {
    auto r = testing_support::run_program("devices_probe", {"--keys=s", "--sound-out=tone.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    wav = testing_support::read_file(r.dir + "/tone.wav");
  }
  const std::string& w = wavs[0];
  ASSERT_GT(w.size(), 44u);
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(w, 4), w.size() - 8);
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(w, 20), 1) << "PCM";
  EXPECT_EQ(le16(w, 22), 1) << "mono";
  EXPECT_EQ(le32(w, 24), 44100u);
  EXPECT_EQ(le16(w, 34), 16) << "bits a sample";
  EXPECT_EQ(w.substr(36, 4), "data");
  ASSERT_EQ(le32(w, 40), w.size() - 44);
  std::vector<int16_t> s((w.size() - 44) / 2);
  std::memcpy(s.data(), w.data() + 44, s.size() * 2);
  // The tone lasts the second of delay(1000); around it, silence.
  size_t first = 0, last = s.size();
  while (first < s.size() && s[first] == 0) ++first;
  while (last > first && s[last - 1] == 0) --last;
  std::vector<int16_t> tone(s.begin() + long(first), s.begin() + long(last));
  EXPECT_NEAR(double(tone.size()) / 44100, 1.0, 0.01);
  const double hz = 1193182.0 / 2711;
  EXPECT_NEAR(tone_frequency(tone, 44100), hz, hz * 0.01);
  EXPECT_EQ(wavs[0], wavs[1]) << "the virtual clock gives the same file every run";
}

TEST(Speaker, ASoundFileThatCannotBeWrittenSaysSoWithStatus74) {
  auto r = testing_support::run_program("devices_probe",
                                        {"--keys=s", "--sound-out=no/such/dir/tone.wav"});
  EXPECT_EQ(r.status, 74);
  EXPECT_NE(r.err.find("--sound-out: cannot write 'no/such/dir/tone.wav'"), std::string::npos)
      << r.err;
}

}  // namespace
