// The guide as a user meets it: each program's --help opens with the README's row for it,
// --list-kernels prints the table the filters use with names that say what each kernel does,
// and the manual pages are well-formed roff, one for each program and tool.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guide/guide.h"
#include "tests/support/kernel_table.h"
#include "tests/support/plain_text.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::run_program;

using testing_support::plain;

struct ReadmeRow {
  std::string shows, keys, image;
};

// README's table of the programs: | `name` | what it shows | keys | <img src="..."> |.
std::map<std::string, ReadmeRow> readme_programs() {
  std::ifstream in(std::string(VGAKIT_SOURCE_DIR) + "/README.md");
  std::map<std::string, ReadmeRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| `", 0) != 0 || line.rfind("| `--", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line.substr(1));
    for (std::string cell; std::getline(ss, cell, '|');) cells.push_back(plain(cell));
    if (cells.size() != 4) continue;
    size_t src = cells[3].find("src=\"");
    std::string image = src == std::string::npos ? "" : cells[3].substr(src + 5);
    image = image.substr(0, image.find('"'));
    rows[cells[0]] = {cells[1], cells[2], image};
  }
  return rows;
}

const std::set<std::string> kPrograms = {
    "rowedge",    "gradmag1",   "gradmag2",   "hipass",     "kernelshow", "palshapes1",
    "palshapes2", "rgbshapes1", "rgbshapes2", "rgbshapes3", "vbefill"};
// Those that filter through the table (or, rowedge, are image filters): --list-kernels.
const std::set<std::string> kWithKernels = {
    "rowedge",    "gradmag1",   "gradmag2",   "hipass",     "kernelshow",
    "palshapes1", "palshapes2", "rgbshapes1", "rgbshapes2", "rgbshapes3"};

TEST(Guide, HelpOpensWithTheReadmeRow) {
  std::map<std::string, ReadmeRow> rows = readme_programs();
  std::set<std::string> names;
  for (const auto& [name, row] : rows) names.insert(name);
  EXPECT_EQ(names, kPrograms);
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    auto help = run_program(name, {"--help"});
    EXPECT_EQ(help.status, 0);
    // The usage lines, then the paragraph on the program, then a blank line.
    std::istringstream lines(help.out);
    std::string line, about;
    std::getline(lines, line);
    EXPECT_EQ(line, "Usage: " + name + " [MACHINE OPTION...]");
    bool kernels = false;
    while (std::getline(lines, line) && !line.empty()) {
      if (line == "       " + name + " --list-kernels") kernels = true;
      else about += line + "\n";
    }
    EXPECT_EQ(plain(about), row.shows + " Keys: " + row.keys);
    EXPECT_EQ(kernels, kWithKernels.count(name) == 1);
    // Then the machine options and the front ends' own keys.
    EXPECT_NE(help.out.find("  --display="), std::string::npos);
    EXPECT_NE(help.out.find("  Alt+Enter"), std::string::npos);
    EXPECT_NE(help.out.find("  Ctrl+F5"), std::string::npos);
    EXPECT_EQ(row.image, "docs/" + name + ".png");
    EXPECT_TRUE(std::ifstream(std::string(VGAKIT_SOURCE_DIR) + "/" + row.image).good());
  }
}

struct Kernel {
  int number = -1, filt = -1;
  std::array<int, 9> c{};
  int divisor = 0;
  std::string name;
};

// The rows of --list-kernels: "number Filt c0 .. c8 divisor name".
std::vector<Kernel> parse_kernels(const std::string& text) {
  std::vector<Kernel> kernels;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    Kernel k;
    if (!(in >> k.number >> k.filt)) continue;
    for (int& c : k.c) in >> c;
    in >> k.divisor;
    std::getline(in >> std::ws, k.name);
    if (in.fail() && k.name.empty()) continue;
    kernels.push_back(k);
  }
  return kernels;
}

TEST(Guide, ListKernelsPrintsTheFiltersTable) {
  for (const std::string& name : kPrograms) {
    SCOPED_TRACE(name);
    auto r = run_program(name, {"--list-kernels"});
    if (!kWithKernels.count(name)) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("'--list-kernels'"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Kernel> kernels = parse_kernels(r.out);
    ASSERT_EQ(kernels.size(), size_t(kernel_table::kKernels)) << r.out;
    for (int k = 0; k < kernel_table::kKernels; ++k) {
      EXPECT_EQ(kernels[k].number, k);
      EXPECT_EQ(kernels[k].filt, 10 * k);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(kernels[k].c[i], kernel_table::kKernel[k][i]) << k;
      EXPECT_EQ(kernels[k].divisor, kernel_table::kKernel[k][9]) << k;
    }
    // The program says which of them it shows.
    EXPECT_NE(r.out.find("\n" + name + " "), std::string::npos) << r.out;
  }
}

// Neighbour i (0..8, row above first) as (dx, dy), y growing downwards.
int dx(int i) { return i % 3 - 1; }
int dy(int i) { return i / 3 - 1; }

// The compass point of the positive side: the weighted sum of the neighbours' offsets.
std::string direction(const std::array<int, 9>& c) {
  double x = 0, y = 0;
  for (int i = 0; i < 9; ++i) x += c[i] * dx(i), y += c[i] * dy(i);
  static const char* const kPoints[] = {"E", "SE", "S", "SW", "W", "NW", "N", "NE"};
  const double turns = std::atan2(y, x) / (2 * std::acos(-1.0));
  return kPoints[(int(std::lround(turns * 8)) + 8) % 8];
}

int sum(const std::array<int, 9>& c) {
  int s = 0;
  for (int v : c) s += v;
  return s;
}

bool has(const std::string& name, const std::string& part) {
  return name.find(part) != std::string::npos;
}

// Each name against what its coefficients do, family by family.
TEST(Guide, KernelNamesSayWhatTheCoefficientsDo) {
  auto r = run_program("kernelshow", {"--list-kernels"});
  std::vector<Kernel> kernels = parse_kernels(r.out);
  ASSERT_EQ(kernels.size(), size_t(kernel_table::kKernels));
  using C = std::array<int, 9>;
  const C identity = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  for (const Kernel& k : kernels) {
    SCOPED_TRACE(std::to_string(k.number) + " " + k.name);
    const C& c = k.c;
    const std::string& n = k.name;
    if (n == "box blur") {
      EXPECT_EQ(c, (C{1, 1, 1, 1, 1, 1, 1, 1, 1}));
      EXPECT_EQ(k.divisor, 9);
    } else if (n.rfind("weighted mean, centre ", 0) == 0) {
      C expected = {1, 1, 1, 1, std::stoi(n.substr(22)), 1, 1, 1, 1};
      EXPECT_EQ(c, expected);
      EXPECT_EQ(k.divisor, sum(c));
    } else if (has(n, "Gaussian")) {
      EXPECT_EQ(c, (C{1, 2, 1, 2, 4, 2, 1, 2, 1}));
      EXPECT_EQ(k.divisor, sum(c));
    } else if (has(n, "sharpen")) {
      // Flat areas keep their value; the centre outweighs the divisor.
      EXPECT_EQ(sum(c), k.divisor);
      EXPECT_GT(c[4], k.divisor);
      if (has(n, "8 neighbours")) {
        EXPECT_EQ(c, (C{-1, -1, -1, -1, 9, -1, -1, -1, -1}));
      }
      if (has(n, "4 neighbours")) {
        EXPECT_EQ(c, (C{0, -1, 0, -1, 5, -1, 0, -1, 0}));
      }
      if (has(n, "kernel 14 plus the pixel")) {
        for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], kernels[14].c[i] + identity[i]);
      }
    } else if (n.rfind("minus the pixel ", 0) == 0) {
      const std::map<std::string, int> where = {
          {"above", 1}, {"to the left", 3}, {"above-left", 0}};
      ASSERT_TRUE(where.count(n.substr(16)));
      C expected = identity;
      expected[where.at(n.substr(16))] = -1;
      EXPECT_EQ(c, expected);
    } else if (n.rfind("Laplacian, ", 0) == 0) {
      EXPECT_EQ(sum(c), 0);
      for (int i = 0; i < 9; ++i) {
        if (i == 4) continue;
        const bool diagonal = dx(i) != 0 && dy(i) != 0;
        const bool negative = has(n, "8 neighbours") || (has(n, "4 neighbours") && !diagonal) ||
                              (has(n, "diagonal") && diagonal);
        EXPECT_EQ(c[i], negative ? -1 : 0) << i;
      }
    } else if (has(n, "second difference")) {
      const int d[3] = {1, -2, 1};
      for (int i = 0; i < 9; ++i) {
        int expected = has(n, "rows x columns") ? d[i / 3] * d[i % 3]
                       : has(n, "vertical")         ? (dx(i) == 0 ? -d[i / 3] : 0)
                                                    : (dy(i) == 0 ? -d[i % 3] : 0);
        EXPECT_EQ(c[i], expected) << i;
      }
    } else if (n.rfind("compass gradient ", 0) == 0 || n.rfind("emboss ", 0) == 0) {
      const bool compass = n[0] == 'c';
      std::string point = n.substr(compass ? 17 : 7);
      point = point.substr(0, point.find(' '));
      EXPECT_EQ(direction(c), point);
      EXPECT_EQ(c[4], compass ? -2 : 1);
      EXPECT_EQ(sum(c), has(n, "(sum 2)") ? 2 : compass ? 0 : 1);
    } else if (n.rfind("Sobel, ", 0) == 0 || n.rfind("Prewitt, ", 0) == 0) {
      EXPECT_EQ(sum(c), 0);
      EXPECT_EQ(c[4], 0);
      const std::map<std::string, std::string> side = {
          {"top minus bottom", "N"}, {"bottom minus top", "S"},
          {"left minus right", "W"}, {"right minus left", "E"}};
      std::string what = n.substr(n.find(", ") + 2);
      ASSERT_TRUE(side.count(what));
      EXPECT_EQ(direction(c), side.at(what));
      // Sobel weighs the middle of the side twice, Prewitt once.
      const int middle = side.at(what) == "N" ? 1 : side.at(what) == "S" ? 7
                         : side.at(what) == "W" ? 3 : 5;
      EXPECT_EQ(c[middle], n[0] == 'S' ? 2 : 1);
    } else {
      ADD_FAILURE() << "a name the test does not know";
    }
  }
}

// Each program and each tool has a page of its own, whole in itself (not an include of the
// shared vgakit(7)), that names it, its keys or options and its exit statuses, and sends the reader to
// no file that is not installed; every page is clean roff.
TEST(Guide, EachProgramAndToolHasAManualPageOfItsOwn) {
  struct Page {
    std::string file;
    std::vector<std::string> holds;
  };
  std::vector<Page> pages = {
      {"vgakit.7", {"vgakit - ", "--list-kernels", "--display=", "EXIT STATUS", "rowedge(1)",
                    "vgakit-picture(1)"}},
      {"vgakit-picture.1", {"vgakit-picture - ", "SYNOPSIS", "--fit=cover", "--out DIR",
                            "EXIT STATUS", "vgakit(7)"}},
      {"vgakit-filter.1", {"vgakit-filter - ", "SYNOPSIS", "--kernel=N", "--explain=X,Y",
                           "--depth=24", "EXIT STATUS", "vgakit(7)"}}};
  for (const std::string& name : kPrograms)
    pages.push_back({name + ".1", {name + " - ", "KEYS", "--display=", "--keys=", "EXIT STATUS",
                                   "124 on --timeout", "vgakit(7)"}});
  const std::string dir = testing_support::make_temp_dir();
  for (const Page& page : pages) {
    const std::string path = std::string(VGAKIT_MANUAL_DIR) + "/" + page.file;
    const std::string source = testing_support::read_file(path);
    EXPECT_EQ(source.rfind(".TH ", 0), 0u) << page.file << " is no page of its own: " << source;
    std::string command = "groff -man -ww -z " + path + " 2>" + dir + "/warnings";
    ASSERT_EQ(std::system(command.c_str()), 0) << page.file;
    EXPECT_EQ(testing_support::read_file(dir + "/warnings"), "") << page.file;
    command = "groff -man -Tascii -P-bcou -rLL=1000n " + path + " >" + dir + "/text";
    ASSERT_EQ(std::system(command.c_str()), 0) << page.file;
    const std::string text = plain(testing_support::read_file(dir + "/text"));
    for (const std::string& words : page.holds)
      EXPECT_NE(text.find(words), std::string::npos) << page.file << " lacks " << words;
    EXPECT_EQ(text.find("README"), std::string::npos) << page.file << " points at the README";
  }
}

// The pages that show a picture name it under FILES, with where it is looked for.
TEST(Guide, AProgramsManualPageNamesThePictureItReads) {
  const std::string dir = testing_support::make_temp_dir();
  const std::map<std::string, std::string> pictures = {
      {"rowedge", "butrscrn.bmp"}, {"gradmag1", "butrscrn.bmp"}, {"gradmag2", "butrscrn.bmp"},
      {"hipass", "butrscrn.bmp"}, {"kernelshow", "butr24.bmp"}};
  for (const auto& [name, picture] : pictures) {
    const std::string command = "groff -man -Tascii -P-bcou -rLL=1000n " +
                                std::string(VGAKIT_MANUAL_DIR) +
                                "/" + name + ".1 >" + dir + "/text";
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    const std::string text = plain(testing_support::read_file(dir + "/text"));
    const size_t files = text.find("FILES");
    ASSERT_NE(files, std::string::npos) << name;
    EXPECT_NE(text.find(picture, files), std::string::npos) << name;
    EXPECT_NE(text.find("share/vgakit", files), std::string::npos) << name;
  }
}

}  // namespace

namespace {

// The filter demos' titles (window, terminal, page) say which screen of how many is shown and
// what it is; each --record screenshot carries the same words as its PNG Title, so a headless
// run shows that the words of screen n are on the n-th screen.
TEST(Guide, FilterDemoTitlesSayWhichScreenIsShown) {
  // Some by hand, from the programs' screens and the kernel table's names.
  const std::map<std::pair<std::string, int>, std::string> by_hand = {
      {{"rowedge", 1}, "rowedge \u2014 screen 1 of 3: the picture"},
      {{"rowedge", 3}, "rowedge \u2014 screen 3 of 3: 3 x 7 horizontal-edge window"},
      {{"gradmag1", 2}, "gradmag1 \u2014 screen 2 of 4: kernel 34, Sobel, top minus bottom"},
      {{"gradmag1", 4}, "gradmag1 \u2014 screen 4 of 4: gradient magnitude"},
      {{"gradmag2", 3}, "gradmag2 \u2014 screen 3 of 4: kernel 37, Prewitt, left minus right"},
      {{"hipass", 2}, "hipass \u2014 screen 2 of 3: kernel 2, weighted mean, centre 4"},
      {{"kernelshow", 1}, "kernelshow \u2014 screen 1 of 39: the picture"},
      {{"kernelshow", 13}, "kernelshow \u2014 screen 13 of 39: kernel 11, minus the pixel above-left"},
      {{"kernelshow", 39}, "kernelshow \u2014 screen 39 of 39: kernel 37, Prewitt, left minus right"},
  };
  for (const char* name : {"rowedge", "gradmag1", "gradmag2", "hipass", "kernelshow"}) {
    SCOPED_TRACE(name);
    const vgakit::guide::Program* program = vgakit::guide::find_program(name);
    ASSERT_NE(program, nullptr);
    ASSERT_GT(program->screen_count, 0);
    // One key a screen; one key more than there are screens would wait at the text screen.
    std::string keys;
    for (int n = 0; n < program->screen_count; ++n) keys += n ? " a" : "a";
    auto r = run_program(name, {"--dir=" VGAKIT_ASSETS_DIR, "--keys=" + keys});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.shots(), program->screen_count);
    for (int n = 1; n <= program->screen_count; ++n) {
      std::string want = std::string(name) + " \u2014 screen " + std::to_string(n) + " of " +
                         std::to_string(program->screen_count) + ": " +
                         vgakit::guide::screen(*program, n);
      EXPECT_EQ(r.shot(n).title, want) << "screen " << n;
      auto hand = by_hand.find({name, n});
      if (hand != by_hand.end()) {
        EXPECT_EQ(r.shot(n).title, hand->second);
      }
    }
    // Back in text mode at the end: the program's name alone, as for the other programs.
    EXPECT_EQ(r.exit_shot().title, "");
  }
}

}  // namespace

namespace {

// The shape demos' modes, which the titles say: the mode each key leaves the demo in, "kernel
// N" with the kernel's name. rgbshapes3's kernel keys, by hand from the program: key i
// selects kernel i.
TEST(Guide, ShapeDemoModesFollowTheProgramsKeys) {
  const std::string kernel_keys = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
  const vgakit::guide::Program* rgb3 = vgakit::guide::find_program("rgbshapes3");
  ASSERT_NE(rgb3, nullptr);
  const auto modes = vgakit::guide::modes(*rgb3);
  ASSERT_EQ(modes.size(), kernel_keys.size() + 1);
  EXPECT_EQ(modes[0], (std::pair<std::string, std::string>{"b", "as drawn"}));
  for (size_t k = 0; k < kernel_keys.size(); ++k) {
    EXPECT_EQ(modes[k + 1].first, std::string(1, kernel_keys[k])) << k;
    EXPECT_EQ(modes[k + 1].second, "blurred through kernel " + std::to_string(k) + ", " +
                                       vgakit::guide::kKernelNames[k]) << k;
  }
  EXPECT_EQ(modes[2].second, "blurred through kernel 1, weighted mean, centre 2");
  for (const char* name : {"palshapes1", "palshapes2", "rgbshapes1", "rgbshapes2", "rgbshapes3"}) {
    const vgakit::guide::Program* p = vgakit::guide::find_program(name);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->other_mode, "frozen") << name;
    if (std::string(name) != "rgbshapes3") {
      EXPECT_EQ(vgakit::guide::modes(*p),
                (std::vector<std::pair<std::string, std::string>>{
                    {"b", "as drawn"}, {"a", "blurred through kernel 0, box blur"}})) << name;
    }
  }
  // Programs without modes: no mode in their titles.
  for (const char* name : {"rowedge", "kernelshow", "vbefill"}) {
    EXPECT_TRUE(vgakit::guide::modes(*vgakit::guide::find_program(name)).empty()) << name;
    EXPECT_EQ(vgakit::guide::find_program(name)->other_mode, nullptr) << name;
  }
}

// Every program has a key legend for F1 and the page's Keys panel, and it names how the
// program ends.
TEST(Guide, EveryProgramHasAKeyLegend) {
  for (int i = 0; i < vgakit::guide::kProgramCount; ++i) {
    const vgakit::guide::Program& p = vgakit::guide::kPrograms[i];
    if (vgakit::guide::is_example(p)) continue;
    const auto legend = vgakit::guide::legend(p);
    ASSERT_FALSE(legend.empty()) << p.name;
    bool ends = false;
    for (const auto& [keys, does] : legend) ends = ends || does.find("ends") != std::string::npos;
    EXPECT_TRUE(ends) << p.name;
  }
}

}  // namespace
