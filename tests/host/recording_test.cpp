// The --record directory: which directories a run may claim, what it clears there, files that
// are only ever made new, the bound on their number, and the refusals a user sees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "host/recording.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;
using testing_support::write_file;

// Checks host::Recording in two ways: directly, by calling claim, begin and shot on temporary
// directories, and through whole runs of the built programs, judged by exit status, the text on
// stderr and the files left behind. A claim that reaches begin clears what an earlier recording
// left, while one destroyed before begin must put the directory back. Directory contents are
// compared as exact sets of names, so a file too many fails a test just as a missing one does.
// Planted links point at a file outside the directory, whose text "keep" has to survive.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Composes the screen of a fresh machine, which starts in text mode, so a shot of this frame
// writes a .txt beside its .png. The frame is returned by value and used after the fixture is
// gone.
machine::Frame text_frame() {
  testing_support::MachineFixture f;
  return f.machine().vga().compose();
}

TEST(Recording, OwnNamesAreTheScreenshotsARecordingWrites) {
  // Accepted are four digits or more, or "exit", with .png or .txt, and a prefix, a dash and four
  // digits with .png alone.
  for (const char* name : {"0001.png", "0001.txt", "12345.png", "exit.png", "exit.txt",
                           "rowedge-0001.png", "palshapes1-9999.png"})
    EXPECT_TRUE(host::Recording::own_name(name)) << name;
  // Each name misses by one detail: three digits instead of four, a trailing "~", an empty prefix
  // before the dash, a prefixed name ending in .txt. The marker is no screenshot name either, so
  // claim has to allow for it separately.
  for (const char* name : {"001.png", "notes.txt", "exit.bmp", "0001.png~", "rowedge-001.png",
                           "-0001.png", "rowedge-0001.txt", "x0001.png", ".vgakit-record"})
    EXPECT_FALSE(host::Recording::own_name(name)) << name;
}

TEST(Recording, ClaimsANewOrEmptyDirectoryOrAnEarlierRecordingAndNothingElse) {
  std::string outside = make_temp_dir() + "/precious";
  ASSERT_TRUE(write_file(outside, {'k', 'e', 'e', 'p'}));
  const std::string marker = host::kRecordingMarker;
  // Declared outside the loop so that its claim is still held when the case's own Recording tries
  // the same directory. It never begins, which is why the old 0001.png is still expected there.
  host::Recording holder;  // a run recording into "busy" meanwhile

  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> setup;
    bool claimed;
    std::string said;                // part of the refusal
    std::set<std::string> left;      // the directory afterwards
  } cases[] = {
      {"a new directory, and its parents", [](const std::string& dir) { fs::remove(dir); },
       true, "", {marker}},
      {"an empty directory", [](const std::string&) {}, true, "", {marker}},
      {"an earlier recording, a planted link among its shots",
       [&](const std::string& dir) {
         for (const char* n : {"0001.png", "0001.txt", "exit.png", "exit.txt", "rowedge-0001.png"})
           write_file(dir + "/" + n, {'o', 'l', 'd'});
         // The marker is what makes these names an earlier recording; the same kind of name
         // without it is refused two cases further on.
         write_file(dir + "/" + marker, {});
         // Clearing has to remove the link itself and not follow it: the target's text is read
         // again after each case.
         fs::create_symlink(outside, dir + "/0002.png");
       },
       true, "", {marker}},
      {"someone else's file", [](const std::string& dir) { write_file(dir + "/notes.txt", {}); },
       false, "holds 'notes.txt'", {"notes.txt"}},
      {"screenshot names that no recording marked",
       [&](const std::string& dir) { fs::create_symlink(outside, dir + "/0001.png"); }, false,
       "no recording marked", {"0001.png"}},
      {"an earlier recording with someone else's file",
       [&](const std::string& dir) {
         write_file(dir + "/" + marker, {});
         write_file(dir + "/0001.png", {});
         // One foreign file is enough to refuse the whole directory, marker or not, and the
         // refusal must come before anything is cleared, so 0001.png stays.
         write_file(dir + "/photo.jpg", {});
       },
       false, "holds 'photo.jpg'", {marker, "0001.png", "photo.jpg"}},
      {"a marker that is a link",
       [&](const std::string& dir) { fs::create_symlink(outside, dir + "/" + marker); }, false,
       "cannot write in", {marker}},
      {"a directory another run records into",
       [&](const std::string& dir) {
         write_file(dir + "/" + marker, {});
         write_file(dir + "/0001.png", {'o', 'l', 'd'});
         std::string error;
         ASSERT_TRUE(holder.claim(dir, 10, &error)) << error;
       },
       false, "being recorded into by another run", {marker, "0001.png"}},
      {"an earlier recording with a directory named like a shot",
       [&](const std::string& dir) {
         write_file(dir + "/" + marker, {});
         // Shots are named on both sides of 0002.png, so a clearing that started and then stopped
         // at the directory would probably show as a missing file. All of them must still be
         // there.
         for (const char* n : {"0001.png", "0003.png", "exit.png"})
           write_file(dir + "/" + n, {'o', 'l', 'd'});
         fs::create_directory(dir + "/0002.png");
       },
       false, "holds '0002.png', which is not a file",
       {marker, "0001.png", "0002.png", "0003.png", "exit.png"}},
      {"a link to a directory",
       [&](const std::string& dir) {
         std::string target = dir + "-target";
         fs::create_directory(target);
         write_file(target + "/notes.txt", {});
         // The real directory has to go first, as a link cannot be made over an existing name.
         // Listing the link afterwards lists its target, hence notes.txt in the expected set.
         fs::remove(dir);
         fs::create_directory_symlink(target, dir);
       },
       false, "is a symbolic link", {"notes.txt"}},
  };
  for (const Case& c : cases) {
    std::string dir = make_temp_dir() + "/shots";
    fs::create_directories(dir);
    c.setup(dir);
    host::Recording r;
    std::string error;
    EXPECT_EQ(r.claim(dir, 10, &error), c.claimed) << c.what << ": " << error;
    EXPECT_EQ(r.active(), c.claimed) << c.what;
    if (!c.claimed) {
      // Searching backwards from position 0 can only match at the start, so this tests for a
      // prefix.
      EXPECT_EQ(error.rfind("--record: ", 0), 0u) << c.what << ": " << error;
      EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
    } else {
      // An earlier recording's shots are expected gone only after begin; the next test shows that
      // a claim by itself leaves them in place.
      EXPECT_TRUE(r.begin(&error)) << c.what << ": " << error;
    }
    // Read while r is still alive, so a claimed directory shows its marker. A refused one must not
    // have gained a marker.
    EXPECT_EQ(names_in(dir), c.left) << c.what;
    EXPECT_EQ(read_file(outside), "keep") << c.what;
  }
}

// A claim whose run never begins (the display would not start, a picture could not be read)
// gives the directory back as it was: what it made goes, an earlier recording stays whole.
TEST(Recording, AClaimThatNeverBeginsLeavesTheDirectoryAsItWas) {
  const std::string marker = host::kRecordingMarker;
  const std::string top = make_temp_dir();
  const std::set<std::string> earlier = {marker, "0001.png", "exit.png"};
  const struct {
    const char* what;
    std::string dir;
    std::function<void(const std::string&)> setup;
    // Whether the directory itself is still there once the claim is dropped; `left` is compared
    // only if it is.
    bool stays;
    std::set<std::string> left;
  } cases[] = {
      {"a new directory and its new parents", top + "/new/parents/shots",
       [](const std::string&) {}, false, {}},
      {"an empty directory", top + "/empty", [](const std::string& d) { fs::create_directories(d); },
       true, {}},
      {"an earlier recording", top + "/earlier",
       [&](const std::string& d) {
         fs::create_directories(d);
         for (const std::string& n : earlier) write_file(d + "/" + n, {'o', 'l', 'd'});
       },
       true, earlier},
  };
  for (const auto& c : cases) {
    c.setup(c.dir);
    {
      // The inner scope ends the claim without begin. Giving the directory back is the
      // destructor's work, so the checks come after the closing brace.
      host::Recording r;
      std::string error;
      ASSERT_TRUE(r.claim(c.dir, 10, &error)) << c.what << ": " << error;
      // Proves that the marker was there during the claim, so its absence afterwards means it was
      // removed.
      ASSERT_TRUE(fs::exists(c.dir + "/" + marker)) << c.what;
    }
    // Fatal on a mismatch, because listing a directory that does not exist would throw.
    ASSERT_EQ(fs::exists(c.dir), c.stays) << c.what;
    if (c.stays) {
      EXPECT_EQ(names_in(c.dir), c.left) << c.what;
    }
    if (c.stays && !c.left.empty()) {
      EXPECT_EQ(read_file(c.dir + "/0001.png"), "old") << c.what;
    }
  }
  EXPECT_FALSE(fs::exists(top + "/new")) << "the parents the claim made";

  // The same from a run refused after its claim: an unreadable --picture.
  std::string dir = top + "/earlier";
  // The loop left this directory holding the whole earlier recording, which now has to survive a
  // refusal in a separate process too.
  RunResult refused = run_program("probe_program", {"--record=" + dir, "--picture=" + top + "/none.png"});
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_EQ(names_in(dir), earlier);
  RunResult fresh = run_program("probe_program", {"--record=" + top + "/fresh", "--picture=" + top + "/none.png"});
  EXPECT_EQ(fresh.status, 2) << fresh.err;
  EXPECT_FALSE(fs::exists(top + "/fresh"));
}

TEST(Recording, ALinkToADirectoryIsRefusedWithOneLine) {
  std::string top = make_temp_dir();
  fs::create_directory(top + "/target");
  fs::create_directory_symlink(top + "/target", top + "/link");
  // With a trailing slash the system resolves the link to its target, so a plain look at the path
  // would see an ordinary directory. Both spellings must be refused, and the message repeats the
  // path as it was given.
  for (const std::string& named : {top + "/link", top + "/link/"}) {
    RunResult r = run_program("probe_program", {"--record=" + named, "--keys=q"});
    EXPECT_EQ(r.status, 2) << named << ": " << r.err;
    EXPECT_EQ(r.err, "probe_program: --record: '" + named +
                         "' is a symbolic link: name the directory itself\n");
    EXPECT_TRUE(fs::is_empty(top + "/target")) << named;
  }
}

TEST(Recording, EveryFileIsMadeNewNeverThroughALinkOrOverAFile) {
  std::string dir = make_temp_dir(), outside = make_temp_dir() + "/precious";
  ASSERT_TRUE(write_file(outside, {'k', 'e', 'e', 'p'}));
  host::Recording r;
  std::string error;
  ASSERT_TRUE(r.claim(dir, 10, &error)) << error;
  // Planted while the run records.
  fs::create_symlink(outside, dir + "/0001.png");
  ASSERT_TRUE(write_file(dir + "/0002.txt", {'m', 'i', 'n', 'e'}));
  machine::Frame text = text_frame();
  testing::internal::CaptureStderr();
  // Shot 1 meets the link at its PNG, shot 2 the file at its text, and shot 3 nothing. Shot 3 must
  // be complete: a name already taken does not end the recording.
  for (int n = 1; n <= 3; ++n) r.shot(n, text);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_TRUE(fs::is_symlink(dir + "/0001.png"));
  EXPECT_EQ(read_file(dir + "/0002.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir + "/0001.txt"));  // the shot stopped at its PNG
  EXPECT_TRUE(fs::exists(dir + "/0003.png") && fs::exists(dir + "/0003.txt"));
  // One line, for the first failure, the path quoted.
  EXPECT_EQ(said, "vgakit: --record: cannot write '" + dir + "/0001.png': File exists\n");
}

TEST(Recording, AtMostTheLimitOfNumberedShotsAndAlwaysTheOneAtExit) {
  // Three keys but room for one numbered shot; the exit shot does not count towards the limit. A
  // .txt goes only with a text screen, so 0001.png stands alone while exit has both.
  RunResult r = run_program("probe_program", {"--keys=a b q", "--record-limit=1"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(names_in(r.dir + "/record"),
            (std::set<std::string>{host::kRecordingMarker, "0001.png", "exit.png", "exit.txt"}));
  EXPECT_NE(r.err.find("--record: 1 screenshots taken, the most --record-limit allows"),
            std::string::npos)
      << r.err;
  // Zero means no numbered shots at all, not an unlimited number.
  RunResult none = run_program("probe_program", {"--keys=a b q", "--record-limit=0"});
  EXPECT_EQ(none.status, 3) << none.err;
  EXPECT_EQ(names_in(none.dir + "/record"),
            (std::set<std::string>{host::kRecordingMarker, "exit.png", "exit.txt"}));
}

TEST(Recording, ASecondRunIntoTheSameDirectoryLeavesOnlyItsOwnShots) {
  std::string dir = make_temp_dir() + "/shots";
  RunResult first = run_program("probe_program", {"--keys=a b q", "--record=" + dir});
  ASSERT_EQ(first.status, 3) << first.err;
  // Makes sure there is a shot that the second, shorter run would not overwrite by number, so that
  // only clearing can remove it.
  ASSERT_TRUE(fs::exists(dir + "/0003.png"));
  RunResult second = run_program("probe_program", {"--keys=e", "--record=" + dir});
  EXPECT_EQ(second.status, 5) << second.err;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{host::kRecordingMarker, "0001.png", "exit.png"}));
}

TEST(Recording, AnUnusableDirectoryIsRefusedBeforeTheProgramRuns) {
  // Temporary directories that the run, unprivileged, can look into.
  auto open_dir = [] {
    std::string dir = make_temp_dir();
    chmod(dir.c_str(), 0755);
    return dir;
  };
  std::string top = open_dir();
  // A plain file used as a parent directory makes creation fail with "Not a directory". The
  // newline in its name must appear as \x0A, or the message would break into two lines.
  ASSERT_TRUE(write_file(top + "/a\nfile", {}));
  std::string unwritable = open_dir() + "/unwritable";
  fs::create_directories(unwritable);
  ASSERT_EQ(chmod(unwritable.c_str(), 0555), 0);
  std::string with_notes = open_dir();
  ASSERT_TRUE(write_file(with_notes + "/notes.txt", {}));

  struct Case {
    std::string dir;
    std::string said;
  } cases[] = {
      {top + "/a\nfile/shots",
       "--record: cannot make the directory '" + top + "/a\\x0Afile/shots': Not a directory"},
      {unwritable, "--record: cannot write in '" + unwritable + "': Permission denied"},
      {with_notes, "--record: '" + with_notes + "' holds 'notes.txt'"},
  };
  testing_support::RunOptions how;
  // Root ignores permission bits and could write into the 0555 directory, so the refusal needs an
  // unprivileged run.
  how.unprivileged = true;
  for (const Case& c : cases) {
    RunResult r = run_program("probe_program", {"--keys=a b q", "--record=" + c.dir}, {}, how);
    EXPECT_EQ(r.status, 2) << c.dir;
    EXPECT_EQ(r.out, "") << c.dir;  // the program never ran
    EXPECT_EQ(r.err.rfind("probe_program: " + c.said, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(names_in(unwritable), std::set<std::string>{});
  EXPECT_EQ(names_in(with_notes), std::set<std::string>{"notes.txt"});
}

}  // namespace

namespace {

// The disk full (here a file size limit of 1 KB, with SIGXFSZ ignored so that writes fail
// with EFBIG as they do on a full disk): the first screenshot fails, one line says so and
// that recording stopped, no broken or temporary file stays, and the run's status is 74
// although the program ended well.
TEST(Recording, AFullDiskStopsTheRecordingWithOneLineAndStatus74) {
  std::string dir = make_temp_dir(), shots = dir + "/shots";
  // The command changes into this directory before it starts the program, so the picture is put
  // there.
  fs::copy_file(std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp", dir + "/butrscrn.bmp");
  // An ignored signal stays ignored across exec, so the trap set in bash still holds in rowedge.
  // exec also makes rowedge's exit status that of the bash command.
  std::string cmd = "cd '" + dir + "' && bash -c 'trap \"\" XFSZ; ulimit -f 1; exec " +
                    std::string(VGAKIT_BIN_DIR) + "/rowedge --display=none --keys=\"a b c\" " +
                    "--record=" + shots + "' > out 2> err";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status, which has to be decoded before it can be compared with 74.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 74);
  EXPECT_EQ(read_file(dir + "/err"), "rowedge: --record: cannot write '" + shots +
                                         "/0001.png': File too large; recording stopped\n");
  // The marker stays because this recording had begun; the partly written 0001.png must be gone.
  EXPECT_EQ(names_in(shots), std::set<std::string>{host::kRecordingMarker});
}

}  // namespace
