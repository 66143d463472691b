// Where a program looks for the window front end's module, as a moved install has it: a copy
// of a program in PREFIX/bin finds PREFIX/lib/vgakit; when the module is missing or broken,
// one line names the file and says why dlopen refused it; --display=auto then says what it
// chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;

TEST(FrontEndSearch, AMovedProgramFindsItsModulesOrSaysWhereItLookedAndWhy) {
#ifndef VGAKIT_HAVE_WINDOW
  GTEST_SKIP() << "the window front end was not built";
#endif
  // The build tree keeps the module beside bin, in ../lib/vgakit, the same layout that each case
  // below rebuilds under its own prefix. The path is read only for the case that copies the real
  // module.
  const fs::path module = fs::path(VGAKIT_BIN_DIR) / "../lib/vgakit/vgakit-window.so";
  if (fs::exists("/usr/lib/vgakit/vgakit-window.so") ||
      fs::exists("/usr/local/lib/vgakit/vgakit-window.so"))
    GTEST_SKIP() << "an installed window front end would be found after the moved one";
  // What the case puts at PREFIX/lib/vgakit: no directory at all, a two-byte file under the
  // module's name, or a copy of the built module.
  enum Module { none, broken, real };
  const struct {
    const char* how;
    Module module;
    const char* display;
    int status;
    // It is matched as the start of the output, so the broken case can stop after the second path
    // and its colon, where the loader's own reason follows.
    std::string said;  // what standard error says after "drawcalls: ", PREFIX for the prefix
  } cases[] = {
      {"no module", none, "--display=window", 2,
       "the window front end cannot be loaded: PREFIX/lib/vgakit/vgakit-window.so: cannot open "
       "shared object file: No such file or directory"},
      {"a module that is no library", broken, "--display=window", 2,
       "the window front end cannot be loaded from PREFIX/lib/vgakit/vgakit-window.so: "
       "PREFIX/lib/vgakit/vgakit-window.so: "},
      {"the module", real, "--display=window", 2,
       "cannot open a window: SDL's video driver 'offscreen' shows no window"},
      {"no module, automatic", none, "--display=auto", 0,
       "the window front end cannot be loaded: PREFIX/lib/vgakit/vgakit-window.so: cannot open "
       "shared object file: No such file or directory"},
  };
  for (const auto& c : cases) {
    // A fresh prefix for each case, so that a module copied for one case cannot be found by the
    // next.
    const fs::path prefix = testing_support::make_temp_dir();
    fs::create_directories(prefix / "bin");
    fs::copy_file(fs::path(VGAKIT_BIN_DIR) / "drawcalls", prefix / "bin/drawcalls");
    if (c.module != none) fs::create_directories(prefix / "lib/vgakit");
    // The file exists and can be opened but is no shared library, so the failure differs from that
    // of a missing file.
    if (c.module == broken) testing_support::write_file(prefix / "lib/vgakit/vgakit-window.so", {'n', 'o'});
    if (c.module == real) fs::copy_file(module, prefix / "lib/vgakit/vgakit-window.so");
    testing_support::RunOptions how;
    how.machine_options = false;
    // The offscreen driver is the one the third case's message names: the module loads there and
    // the window is then refused. Leak detection is off because a sanitizer report would add lines
    // to standard error, which must hold exactly one.
    how.env = {"SDL_VIDEODRIVER=offscreen", "DISPLAY", "WAYLAND_DISPLAY",
               "ASAN_OPTIONS=detect_leaks=0"};
    // drawcalls waits for a key on each of its two screens; the automatic case runs to its end and
    // needs both keys.
    auto r = run_program((prefix / "bin/drawcalls").string(), {c.display, "--keys=a b"}, {}, how);
    EXPECT_EQ(r.status, c.status) << c.how << ": " << r.err;
    std::string want = "drawcalls: " + c.said;
    // PREFIX can stand more than once, as in the broken case, where the path is named twice, so
    // the search starts again until none is left.
    for (size_t at; (at = want.find("PREFIX")) != std::string::npos;)
      want.replace(at, 6, prefix.string());
    // With a start of 0, rfind tries only the first position: 0 means that the output begins with
    // the wanted text, anything else that it does not.
    EXPECT_EQ(r.err.rfind(want, 0), 0u) << c.how << ":\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.how << ":\n" << r.err;
    if (c.status == 0) {
      EXPECT_NE(r.err.find("; running without a display\n"), std::string::npos) << r.err;
    }
  }
}

}  // namespace

// --display=auto on a terminal (a pty of script(1)) with a display named but no window
// module: the window's line, then the terminal it chose instead.
TEST(FrontEndSearch, AutomaticSaysWhichFrontEndItChoseInstead) {
#if !defined(VGAKIT_HAVE_WINDOW) || !defined(VGAKIT_HAVE_TERMINAL)
  GTEST_SKIP() << "the window or the terminal front end was not built";
#endif
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script(1) is missing";
  if (fs::exists("/usr/lib/vgakit/vgakit-window.so") ||
      fs::exists("/usr/local/lib/vgakit/vgakit-window.so"))
    GTEST_SKIP() << "an installed window front end would be found after the moved one";
  const fs::path prefix = testing_support::make_temp_dir();
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib/vgakit");
  fs::copy_file(fs::path(VGAKIT_BIN_DIR) / "drawcalls", prefix / "bin/drawcalls");
  // Only the terminal's module is copied. The window's is left out, so that the choice has
  // something to fall back to.
  fs::copy_file(fs::path(VGAKIT_BIN_DIR) / "../lib/vgakit/vgakit-terminal.so",
                prefix / "lib/vgakit/vgakit-terminal.so");
  testing_support::RunOptions how;
  how.machine_options = false;
  // A display is named so that the window is tried at all. Its module is missing, so no server
  // needs to answer at :99.
  how.env = {"DISPLAY=:99", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TERM=xterm-256color",
             "ASAN_OPTIONS=detect_leaks=0"};
  // script runs the command on a pseudo-terminal. With -e it returns the command's own exit
  // status, which is checked below, and its typescript goes to /dev/null. The command is one
  // string for a shell, hence the quotes around the two keys.
  auto r = run_program("/usr/bin/script",
                       {"-qec", (prefix / "bin/drawcalls").string() + " --keys='a b'", "/dev/null"},
                       {}, how);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string said = "drawcalls: the window front end cannot be loaded: " +
                           (prefix / "lib/vgakit/vgakit-window.so").string() +
                           ": cannot open shared object file: No such file or directory";
  // The message is looked for in standard output, since the pseudo-terminal carries both of the
  // program's streams, and anywhere in it, since the screens are drawn to the same terminal.
  const size_t at = r.out.find(said);
  ASSERT_NE(at, std::string::npos) << r.out;
  // Cuts out the one line that holds the message, so that the choice must be named on that same
  // line. Without a line end, substr takes the rest.
  const size_t end = r.out.find('\n', at);
  EXPECT_NE(r.out.substr(at, end - at).find("; --display=auto chose the terminal front end"),
            std::string::npos)
      << r.out.substr(at, end - at);
}
