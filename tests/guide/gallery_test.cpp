// The committed gallery in docs/ is what the gallery tool makes from the programs now: the
// same files, each the same picture (size, palette, pixels) as the tool writes it again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/png_read.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> pngs(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  return names;
}

TEST(Gallery, ToolMakesTheCommittedFiles) {
  const fs::path committed = fs::path(VGAKIT_SOURCE_DIR) / "docs";
  const std::string made = testing_support::make_temp_dir();
  const std::string command = std::string(MAKEGALLERY) + " " + VGAKIT_BIN_DIR + " " +
                              VGAKIT_ASSETS_DIR + " " + made;
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::set<std::string> names = pngs(committed);
  EXPECT_EQ(pngs(made), names);
  // One screenshot per program (the eleven and the four examples) and the kernels' sheet.
  EXPECT_TRUE(names.count("kernelshow.png") && names.count("vbefill.png") &&
              names.count("plasma.png") && names.count("bricks.png") && names.count("kernels.png"));
  EXPECT_EQ(names.size(), 16u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    testing_support::PngImage a = testing_support::read_png((committed / name).string());
    testing_support::PngImage b = testing_support::read_png(made + "/" + name);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(a.indexed);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_TRUE(a.pixels == b.pixels);
  }
}

}  // namespace
