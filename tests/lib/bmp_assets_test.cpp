// The committed sample images: the loader reads them as the demos expect, and the asset
// tool still draws them byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "lib/bmp.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Assets, LoadAsTheDemosNeedThem) {
  testing_support::MachineFixture f;
  Picture P{};
  ASSERT_EQ(LoadBMP(VGAKIT_ASSETS_DIR "/butrscrn.bmp", P), 0);
  EXPECT_EQ(P.x, 320);
  EXPECT_EQ(P.y, 200);
  EXPECT_EQ(BMPINFOHEADER.biSize, 40u);
  EXPECT_EQ(BMPINFOHEADER.biBitCount, 8);
  EXPECT_EQ(BMPINFOHEADER.biCompression, 0u);
  std::set<uint8_t> used(P.picture.host(), P.picture.host() + 64000);
  EXPECT_GT(used.size(), 150u);  // gradients use most of the palette

  Picture Q{};
  ASSERT_EQ(LoadBMP(VGAKIT_ASSETS_DIR "/butr24.bmp", Q), 0);
  EXPECT_EQ(Q.x, 160);
  EXPECT_EQ(Q.y, 120);
  EXPECT_EQ(BMPINFOHEADER.biBitCount, 24);
}

TEST(Assets, ToolDrawsTheCommittedFiles) {
  std::string dir = testing_support::make_temp_dir();
  ASSERT_EQ(std::system((std::string(DRAWASSETS) + " " + dir).c_str()), 0);
  for (const char* name : {"/butrscrn.bmp", "/butr24.bmp"}) {
    SCOPED_TRACE(name);
    std::string drawn = slurp(dir + name);
    EXPECT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == slurp(std::string(VGAKIT_ASSETS_DIR) + name));
  }
}

}  // namespace
