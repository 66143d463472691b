// The program's files: looked up in its directory (--dir, else the current one), then among
// the sample pictures installed beside the programs; and ./run, which gives a program the
// sample pictures that way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "host/files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunResult;

std::string read_all(std::FILE* f) {
  std::string text;
  char buffer[64];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

TEST(ProgramFiles, RelativeNamesAreTheProgramDirectorysAbsoluteOnesAsGiven) {
  std::string dir = make_temp_dir(), other = make_temp_dir();
  ASSERT_TRUE(testing_support::write_file(dir + "/pic.bmp", {'i', 'n'}));
  ASSERT_TRUE(testing_support::write_file(other + "/pic.bmp", {'o', 'u', 't'}));

  std::FILE* f = host::open_program_file(dir, "pic.bmp", "rb");
  ASSERT_TRUE(f);
  EXPECT_EQ(read_all(f), "in");
  f = host::open_program_file(dir, (other + "/pic.bmp").c_str(), "rb");
  ASSERT_TRUE(f);
  EXPECT_EQ(read_all(f), "out");
  // Not there, and this test binary has no installed pictures beside it.
  errno = 0;
  EXPECT_EQ(host::open_program_file(dir, "missing.bmp", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// rowedge's first screen is the picture it loaded; a run that finds none ends with status 1
// before it sets a mode.
TEST(ProgramFiles, RowedgeFindsItsPictureInItsDirectoryElseInstalledElseNowhere) {
  const std::string picture = std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp";
  RunResult here = run_program("rowedge", {"--keys=a b c"}, {picture});
  ASSERT_EQ(here.status, 0) << here.err;
  const testing_support::PngImage want = here.shot(1);
  ASSERT_TRUE(want.ok);

  // An installed tree: PREFIX/bin/rowedge with the pictures in PREFIX/share/vgakit.
  std::string prefix = make_temp_dir();
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/share/vgakit");
  fs::copy_file(std::string(VGAKIT_BIN_DIR) + "/rowedge", prefix + "/bin/rowedge");
  fs::copy_file(picture, prefix + "/share/vgakit/butrscrn.bmp");
  std::string dir = make_temp_dir();
  fs::copy_file(picture, dir + "/butrscrn.bmp");
  std::string broken = make_temp_dir();  // a picture there that does not load
  ASSERT_TRUE(testing_support::write_file(broken + "/butrscrn.bmp", {'B', 'M'}));
  std::string empty = make_temp_dir();

  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {"--dir with the picture", "rowedge", {"--dir=" + dir}, true},
      {"installed, nothing in the current directory", prefix + "/bin/rowedge", {}, true},
      {"installed, nothing in --dir", prefix + "/bin/rowedge", {"--dir=" + empty}, true},
      {"installed, --dir's own picture comes first", prefix + "/bin/rowedge",
       {"--dir=" + broken}, false},
      {"not installed, nothing in --dir", "rowedge", {"--dir=" + empty}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--keys=a b c");
    RunResult r = run_program(c.program, args);
    if (!c.loads) {
      EXPECT_NE(r.status, 0) << c.what;
      EXPECT_EQ(r.shots(), 0) << c.what;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    testing_support::PngImage got = r.shot(1);
    EXPECT_TRUE(got.ok && got.pixels == want.pixels && got.palette == want.palette) << c.what;
  }
}

TEST(ProgramFiles, AMissingDirIsRefusedBeforeTheProgramRuns) {
  RunResult r = run_program("rowedge", {"--dir=no/such\ndir", "--keys=a b c"},
                            {std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--dir: no directory 'no/such\\x0Adir'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(r.dir + "/record/exit.png"));
}

// Before anything is installed or built: one line that names what ./run runs, or what is
// wrong with the options of `./run web`.
TEST(RunScript, RefusesWhatItCannotRunWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the whole line, or its start when it ends in "..."
    std::vector<std::string> names;  // words the line must hold besides
  };
  const Case cases[] = {
      {{"rowedgee"}, "./run: unknown program 'rowedgee'. Programs: rowedge gradmag1 ...",
       {" vbefill", " vgakit-picture", " web"}},
      {{"web", "--port=80x"}, "./run web: --port: expected a number, not '80x'", {}},
      {{"web", "--build", "--serve"}, "./run web: unknown option '--serve' (--build, --port=N)", {}},
  };
  testing_support::RunOptions how;
  how.machine_options = false;
  for (const Case& c : cases) {
    RunResult r = run_program(std::string(VGAKIT_SOURCE_DIR) + "/run", c.args, {}, how);
    EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
    const bool prefix = c.line.size() > 3 && c.line.compare(c.line.size() - 3, 3, "...") == 0;
    if (prefix)
      EXPECT_EQ(r.err.rfind(c.line.substr(0, c.line.size() - 3), 0), 0u) << r.err;
    else
      EXPECT_EQ(r.err, c.line + "\n");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const std::string words = r.err.substr(0, r.err.find('\n')) + " ";
    for (const std::string& name : c.names)
      EXPECT_NE(words.find(name + " "), std::string::npos) << name << " missing: " << r.err;
  }
}

}  // namespace
