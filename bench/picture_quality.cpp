// Picture quality of vgakit-picture, measured: a photograph-like picture drawn here is
// converted with --fit=stretch --dither=none, and each output is compared (PSNR) with an
// independent Lanczos-3 resample of the same source to the same size; the 256-colour file as
// the screen shows it (each 6-bit DAC value v as (v << 2) | (v >> 4)). Nearest-neighbour
// sampling (24 bits, no palette) is measured beside it for scale. The real photographs of
// bench/photographs.sh (fetched from Debian packages) are measured after the drawn ones, or
// the pictures named on the command line. Built by ./test, run by hand:
//   build/plain/bench/picture_quality [PICTURE...]  (targets: 24-bit >= 40 dB, 256 colours >= 32 dB)
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/convert.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

double hash_noise(int x, int y, int seed) {
  uint32_t n = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 982451653u;
  n = (n ^ (n >> 13)) * 1274126177u;
  return double((n ^ (n >> 16)) & 0xFFFF) / 65535.0;
}

// Smoothly interpolated lattice noise at a scale of `cell` pixels.
double value_noise(double x, double y, double cell, int seed) {
  double fx = x / cell, fy = y / cell;
  int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  double tx = fx - ix, ty = fy - iy;
  tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
  double a = hash_noise(ix, iy, seed), b = hash_noise(ix + 1, iy, seed);
  double c = hash_noise(ix, iy + 1, seed), d = hash_noise(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Landscape-like: sky gradient, textured hills of several octaves, a sun with a soft edge,
// foliage detail down to a few pixels, and film grain.
Image photo(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = double(x) / w, v = double(y) / h;
      double r = 0.45 + 0.3 * v, g = 0.6 + 0.15 * v, b = 0.95 - 0.25 * v;  // sky
      double ridge = 0.55 + 0.12 * (value_noise(x, 0, w / 6.0, 1) - 0.5) +
                     0.05 * (value_noise(x, 0, w / 30.0, 2) - 0.5);
      if (v > ridge) {  // hills: foliage of several octaves
        double f = 0;
        for (int o = 0; o < 6; ++o)
          f += (value_noise(x, y, (w / 8.0) / (1 << o), 10 + o) - 0.5) / (1 << o);
        r = 0.25 + 0.35 * f + 0.2 * (v - ridge);
        g = 0.45 + 0.4 * f;
        b = 0.15 + 0.2 * f;
      }
      double sun = std::hypot(u - 0.72, (v - 0.22) * h / w);
      double glow = std::exp(-sun * sun * 90);
      r += 0.5 * glow, g += 0.4 * glow, b += 0.1 * glow;
      double grain = (hash_noise(x, y, 99) - 0.5) * 0.04;
      double c[3] = {r + grain, g + grain, b + grain};
      for (int k = 0; k < 3; ++k)
        img.rgb[(size_t(y) * w + x) * 3 + k] =
            uint8_t(std::lround(std::fmin(1, std::fmax(0, c[k])) * 255));
    }
  return img;
}

// A still life: shaded fruit of seven hues on a cloth with a woven texture, under one light;
// colours spread along each object's hue as photographs of things do.
Image still_life(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  const double fruit[7][6] = {  // centre x, y, radius (of the width), red, green, blue
      {0.22, 0.55, 0.13, 0.85, 0.15, 0.1}, {0.42, 0.6, 0.12, 0.95, 0.7, 0.1},
      {0.6, 0.5, 0.11, 0.3, 0.7, 0.15},   {0.78, 0.62, 0.12, 0.45, 0.1, 0.5},
      {0.33, 0.32, 0.09, 1.0, 0.45, 0.05}, {0.55, 0.28, 0.08, 0.9, 0.85, 0.5},
      {0.85, 0.3, 0.07, 0.2, 0.3, 0.8}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = double(x) / w, v = double(y) / w;
      double weave = 0.05 * std::sin(x * 0.9) * std::sin(y * 0.9) +
                     0.08 * (value_noise(x, y, w / 40.0, 3) - 0.5);
      double c[3] = {0.55 + weave - 0.2 * v, 0.45 + weave - 0.15 * v, 0.35 + weave};
      for (const auto& f : fruit) {
        double dx = (u - f[0]) / f[2], dy = (v - f[1] * h / w) / f[2];
        double d2 = dx * dx + dy * dy;
        if (d2 >= 1) continue;
        double dz = std::sqrt(1 - d2);
        double light = 0.25 + 0.75 * std::fmax(0, (-0.4 * dx - 0.5 * dy + 0.77 * dz));
        double shine = std::pow(std::fmax(0, -0.3 * dx - 0.4 * dy + 0.87 * dz), 40);
        double skin = 0.06 * (value_noise(x, y, w / 90.0, 5) - 0.5);
        for (int k = 0; k < 3; ++k) c[k] = f[3 + k] * light + shine * 0.8 + skin;
      }
      double grain = (hash_noise(x, y, 77) - 0.5) * 0.03;
      for (int k = 0; k < 3; ++k)
        img.rgb[(size_t(y) * w + x) * 3 + k] =
            uint8_t(std::lround(std::fmin(1, std::fmax(0, c[k] + grain)) * 255));
    }
  return img;
}

// Each channel its own noise of several octaves: colours fill the whole cube, which no 256
// colours can follow; a worst case, beyond what photographs ask, measured without a target.
Image colourful(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        double f = 0;
        for (int o = 0; o < 5; ++o)
          f += (value_noise(x, y, (w / 5.0) / (1 << o), 40 + 7 * k + o) - 0.5) / (1 << o);
        f += (hash_noise(x, y, 90 + k) - 0.5) * 0.03;
        img.rgb[(size_t(y) * w + x) * 3 + k] = uint8_t(std::lround(std::fmin(1, std::fmax(0, 0.5 + f)) * 255));
      }
  return img;
}

double lanczos3(double t) {
  t = std::fabs(t);
  if (t < 1e-9) return 1;
  if (t >= 3) return 0;
  const double pi = 3.14159265358979323846;
  return 3 * std::sin(pi * t) * std::sin(pi * t / 3) / (pi * pi * t * t);
}

// One axis: the filter widened by the scale when shrinking, edges clamped, weights summing to 1.
// `lines` lines of n_in pixels in, of n_out pixels out.
std::vector<double> resample_axis(const std::vector<double>& in, int n_in, int n_out, int lines) {
  std::vector<double> out(size_t(n_out) * lines * 3);
  double scale = double(n_in) / n_out, widen = std::max(1.0, scale);
  for (int o = 0; o < n_out; ++o) {
    double centre = (o + 0.5) * scale - 0.5;
    int lo = int(std::floor(centre - 3 * widen)), hi = int(std::ceil(centre + 3 * widen));
    std::vector<std::pair<int, double>> taps;
    double total = 0;
    for (int i = lo; i <= hi; ++i) {
      double wgt = lanczos3((i - centre) / widen);
      if (wgt == 0) continue;
      taps.push_back({std::min(n_in - 1, std::max(0, i)), wgt});
      total += wgt;
    }
    for (int line = 0; line < lines; ++line)
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (auto [i, wgt] : taps) sum += wgt * in[(size_t(line) * n_in + i) * 3 + k];
        out[(size_t(line) * n_out + o) * 3 + k] = sum / total;
      }
  }
  return out;
}

// Rows then columns (columns done as rows of the transposed picture).
Image lanczos(const Image& src, int w, int h) {
  std::vector<double> in(src.rgb.begin(), src.rgb.end());
  std::vector<double> rows = resample_axis(in, src.w, w, src.h);
  std::vector<double> t(size_t(w) * src.h * 3);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) t[(size_t(x) * src.h + y) * 3 + k] = rows[(size_t(y) * w + x) * 3 + k];
  std::vector<double> cols = resample_axis(t, src.h, h, w);
  Image out{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(y) * w + x) * 3 + k] = uint8_t(
            std::lround(std::fmin(255, std::fmax(0, cols[(size_t(x) * h + y) * 3 + k]))));
  return out;
}

Image nearest(const Image& src, int w, int h) {
  Image out{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(y) * w + x) * 3 + k] =
            src.rgb[(size_t(y * src.h / h) * src.w + x * src.w / w) * 3 + k];
  return out;
}

double psnr(const Image& a, const Image& b) {
  double se = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) se += std::pow(double(a.rgb[i]) - b.rgb[i], 2);
  double mse = se / double(a.rgb.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

uint32_t le32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The converter's files read back: bottom-up rows; 8-bit through the palette as the DAC shows it.
Image read_bmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  Image img{int(le32(b, 18)), int(le32(b, 22)), {}};
  int bits = uint8_t(b[28]);
  img.rgb.resize(size_t(img.w) * img.h * 3);
  size_t row = (size_t(img.w) * (bits / 8) + 3) & ~size_t(3), start = le32(b, 10);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      size_t at = start + size_t(img.h - 1 - y) * row + size_t(x) * (bits / 8);
      uint8_t* p = &img.rgb[(size_t(y) * img.w + x) * 3];
      if (bits == 24) {
        p[0] = uint8_t(b[at + 2]), p[1] = uint8_t(b[at + 1]), p[2] = uint8_t(b[at]);
      } else {
        size_t entry = 54 + size_t(uint8_t(b[at])) * 4;
        for (int k = 0; k < 3; ++k) {
          uint8_t v = uint8_t(uint8_t(b[entry + 2 - k]) >> 2);
          p[k] = uint8_t((v << 2) | (v >> 4));
        }
      }
    }
  return img;
}

std::vector<std::string> photographs(int argc, char** argv) {
  std::vector<std::string> out(argv + 1, argv + argc);
  if (!out.empty()) return out;
  FILE* list = popen(VGAKIT_PHOTOGRAPHS_SCRIPT, "r");
  if (!list) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, list)) {
    std::string path(line);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    if (!path.empty()) out.push_back(path);
  }
  pclose(list);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = (std::filesystem::temp_directory_path() / "vgakit-quality-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  bool all = true;
  std::printf("%-10s %-12s %-10s %10s %10s %8s\n", "picture", "source", "output", "converter",
              "nearest", "target");
  struct Source {
    std::string name;
    Image (*draw)(int, int);
    int w, h;
    bool target;
    std::string file;  // a photograph instead of a drawing
  };
  std::vector<Source> sources = {{"landscape", photo, 1280, 960, true, ""},     {"landscape", photo, 2048, 1536, true, ""},
                 {"landscape", photo, 500, 375, true, ""},      {"still life", still_life, 1600, 1200, true, ""},
                 {"cube noise", colourful, 1280, 960, false, ""}};
  for (const std::string& file : photographs(argc, argv))
    sources.push_back({std::filesystem::path(file).stem().string().substr(0, 10), nullptr, 0, 0, true, file});
  for (const Source& s : sources) {
    Image src;
    if (s.draw) {
      src = s.draw(s.w, s.h);
    } else {
      int n = 0;
      unsigned char* rgb = stbi_load(s.file.c_str(), &src.w, &src.h, &n, 3);
      if (!rgb) continue;
      src.rgb.assign(rgb, rgb + size_t(src.w) * src.h * 3);
      stbi_image_free(rgb);
    }
    int w = src.w, h = src.h;
    std::string input = dir + "/photo.png";
    stbi_write_png(input.c_str(), w, h, 3, src.rgb.data(), w * 3);
    converter::Options options;
    options.fit = converter::Fit::stretch;
    options.dither = converter::Dither::none;
    std::string error;
    if (!converter::convert_picture(input, dir, options, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    struct {
      const char* name;
      const char* file;
      int w, h;
      double target;
    } outputs[] = {{"24-bit", "/butr24.bmp", 160, 120, 40}, {"256-colour", "/butrscrn.bmp", 320, 200, 32}};
    for (auto& o : outputs) {
      Image reference = lanczos(src, o.w, o.h);
      double got = psnr(read_bmp(dir + o.file), reference);
      double near = psnr(nearest(src, o.w, o.h), reference);
      if (s.target) {
        std::printf("%-10s %4d x %-5d %-10s %7.2f dB %7.2f dB %5.0f dB%s\n", s.name.c_str(), w, h, o.name,
                    got, near, o.target, got >= o.target ? "" : "  BELOW TARGET");
        all = all && got >= o.target;
      } else {
        std::printf("%-10s %4d x %-5d %-10s %7.2f dB %7.2f dB     none\n", s.name.c_str(), w, h, o.name,
                    got, near);
      }
    }
  }
  std::filesystem::remove_all(dir);
  return all ? 0 : 1;
}
