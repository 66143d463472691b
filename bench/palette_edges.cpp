// How well gradmag1's edge screen follows the photograph's edges with the converter's
// palette: for each photograph (bench/photographs.sh fetches real ones from Debian packages),
// gradmag1 runs headless with --picture; the brightness of its fourth screen (the gradient
// magnitude, indices seen through the picture's palette) is correlated (Pearson) with the
// same Sobel magnitude computed on the brightness of its first screen (the picture as
// loaded): kernels 34 and 35 over the interior, a negative response stored as 0 and a
// positive one as its low eight bits, the border copied, the magnitude's integer part kept
// to eight bits, as the program does. 1 would be a palette whose index is the brightness.
// Run by hand: build/plain/bench/palette_edges [PICTURE...]   (goal: each >= 0.55, median >= 0.70)
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rec. 601 luma of an 8-bit colour, as the converter orders its palette.
double brightness(const unsigned char* rgb) {
  return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

std::vector<double> screen_brightness(const std::string& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(png.c_str(), &w, &h, &n, 3);
  std::vector<double> out;
  if (!rgb || w != 320 || h != 200) {
    if (rgb) stbi_image_free(rgb);
    return out;
  }
  for (int i = 0; i < w * h; ++i) out.push_back(brightness(rgb + 3 * i));
  stbi_image_free(rgb);
  return out;
}

// Kernel k (3 x 3, rows top first) over the interior; the border keeps the source.
std::vector<int> filtered(const std::vector<int>& src, const int (&k)[9]) {
  std::vector<int> out = src;
  for (int y = 1; y < 199; ++y)
    for (int x = 1; x < 319; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += k[(dy + 1) * 3 + dx + 1] * src[(y + dy) * 320 + x + dx];
      out[y * 320 + x] = sum > 0 ? (sum & 0xFF) : 0;
    }
  return out;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= double(a.size()), mb /= double(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

std::vector<std::string> fetched_photographs() {
  std::vector<std::string> out;
  FILE* list = popen(VGAKIT_PHOTOGRAPHS_SCRIPT, "r");
  if (!list) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, list)) {
    std::string path(line);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (!path.empty()) out.push_back(path);
  }
  pclose(list);
  return out;
}

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pictures(argv + 1, argv + argc);
  if (pictures.empty()) pictures = fetched_photographs();
  if (pictures.empty()) {
    std::fprintf(stderr, "palette_edges: no photographs (bench/photographs.sh failed)\n");
    return 1;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "vgakit-edges-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const int sobel_v[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1}, sobel_h[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
  std::vector<double> scores;
  std::printf("%-22s %8s\n", "photograph", "Pearson");
  for (const std::string& picture : pictures) {
    std::string record = dir + "/record";
    std::filesystem::remove_all(record);
    std::string command = std::string(VGAKIT_GRADMAG1) + " --display=none --status-note=off --picture=" +
                          shell_quoted(picture) + " --keys='a a a a' --record=" + shell_quoted(record) +
                          " >/dev/null 2>&1";
    std::vector<double> first, magnitude;
    if (std::system(command.c_str()) == 0) {
      first = screen_brightness(record + "/0001.png");
      magnitude = screen_brightness(record + "/0004.png");
    }
    std::string name = std::filesystem::path(picture).filename().string();
    if (first.empty() || magnitude.empty()) {
      std::printf("%-22s   failed\n", name.c_str());
      continue;
    }
    std::vector<int> grey(first.size());
    for (size_t i = 0; i < first.size(); ++i) grey[i] = int(std::lround(first[i]));
    std::vector<int> a = filtered(grey, sobel_v), b = filtered(grey, sobel_h);
    std::vector<double> reference(grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
      reference[i] = double(int(std::sqrt(double(a[i] * a[i] + b[i] * b[i]))) & 0xFF);
    double r = pearson(magnitude, reference);
    scores.push_back(r);
    std::printf("%-22s %8.3f\n", name.c_str(), r);
  }
  std::filesystem::remove_all(dir);
  if (scores.empty()) return 1;
  std::vector<double> sorted = scores;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  std::printf("%-22s %8.3f\n%-22s %8.3f\n", "median", median, "lowest", sorted.front());
  bool met = sorted.front() >= 0.55 && median >= 0.70;
  std::printf("goal (each >= 0.55, median >= 0.70): %s\n", met ? "met" : "NOT MET");
  return met ? 0 : 1;
}
