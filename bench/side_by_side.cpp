// vgakit next to the libraries a user would reach for, in one process on the same bytes:
// the four table filters (and each path of their pixel loop) on all 38 kernels against
// OpenCV's filter2D with the equivalent float kernel (one thread, replicated border), the
// BMP loader against stb_image on the sample pictures, the screen copies and a window move
// against memcpy, and one pass of each shape demo. Each piece of work is timed in turns with
// its peer (peer, work, peer, ...) and reported as the median of its times and the median of
// the samples' ratios, so that the host's changing load reaches both alike. The vector path
// is the one chosen for the host, or VGAKIT_FILTER_PATH's.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/bmp.h"
#include "lib/filter.h"
#include "lib/filter2.h"
#include "lib/filter3.h"
#include "lib/filter_core.h"
#include "lib/filtern2.h"
#include "lib/filters_table.h"
#include "lib/vector_path.h"
#include "lib/picture2.h"
#include "lib/screen256.h"
#include "lib/vesa1.h"
#include "host/machine.h"
#include "lib/video_mode.h"
#include "shapes/palette/paldemo.h"
#include "shapes/truecolour/rgbdemo.h"


namespace {

using Clock = std::chrono::steady_clock;

// The median over `samples` samples of the time of one call of f, in microseconds; each
// sample repeats f often enough to last about 200 microseconds.
template <class F>
double Median(F&& f, int samples = 21) {
  int reps = 1;
  for (;;) {
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) f();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (us >= 200 || reps >= (1 << 20)) break;
    reps *= 2;
  }
  std::vector<double> t(samples);
  for (double& v : t) {
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) f();
    v = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
  }
  std::nth_element(t.begin(), t.begin() + samples / 2, t.end());
  return t[samples / 2];
}

// How often f must run for one sample of about 200 microseconds.
template <class F>
int RepsFor(F&& f) {
  int reps = 1;
  for (;;) {
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) f();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (us >= 200 || reps >= (1 << 20)) return reps;
    reps *= 2;
  }
}

template <class F>
double SampleOf(F&& f, int reps) {
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
}

double MedianOf(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// A piece of work timed against its peer: samples taken in turns (peer, work, peer, ...),
// so that a change in the host's load reaches both; the median of each one's times and the
// median of the samples' ratios (work / the peer sample just before it).
struct Paired {
  double work, peer, ratio;
};
template <class W, class P>
Paired Interleaved(W&& work, P&& peer, int samples = 21) {
  const int work_reps = RepsFor(work), peer_reps = RepsFor(peer);
  std::vector<double> w(samples), p(samples), r(samples);
  for (int i = 0; i < samples; ++i) {
    p[i] = SampleOf(peer, peer_reps);
    w[i] = SampleOf(work, work_reps);
    r[i] = w[i] / p[i];
  }
  return {MedianOf(w), MedianOf(p), MedianOf(r)};
}

host::MachineOptions Headless() {
  host::MachineOptions o;
  o.display = host::DisplayKind::none;
  return o;
}

void Ratio(const char* what, const Paired& p, const char* to) {
  std::printf("%-44s %9.2f us  %6.2f x %s (%.2f us)\n", what, p.work, p.ratio, to, p.peer);
}


struct Stats {
  double min, median, max;
};
Stats Summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> b(n);
  uint32_t state = 1;
  for (auto& v : b) {
    state = state * 22695477u + 1;
    v = uint8_t(state >> 16);
  }
  return b;
}

// The peers: a memcpy of `size` bytes between two host blocks, and OpenCV's box filter
// (kernel 0 of the table) on a random picture.
struct Memcpy {
  explicit Memcpy(uint32_t size) : a(RandomBytes(size)), b(size) {}
  void operator()() {
    std::memcpy(b.data(), a.data(), a.size());
    asm volatile("" ::: "memory");
  }
  std::vector<uint8_t> a, b;
};

struct OpenCvBox {
  OpenCvBox(uint16_t w, uint16_t h, uint16_t bpp)
      : bytes(RandomBytes(size_t(w) * h * bpp)),
        src(h, w, bpp == 1 ? CV_8UC1 : CV_8UC3, bytes.data()),
        k(3, 3, CV_32F, cv::Scalar(1.0f / 9.0f)) {}
  void operator()() {
    cv::filter2D(src, dst, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  }
  std::vector<uint8_t> bytes;
  cv::Mat src, dst, k;
};

// The peers of the passes and copies, one each for the whole run.
struct Peers {
  Memcpy copy64000{64000}, copy57600{57600};
  OpenCvBox box320{320, 200, 1}, box160{160, 120, 3};
};

// The BMP loader and stb_image on the sample pictures, both from the file.
void Loaders() {
  std::printf("\nBMP loading, from the file\n");
  for (const char* name : {"butrscrn.bmp", "butr24.bmp"}) {
    const std::string path = std::string(VGAKIT_ASSETS_DIR) + "/" + name;
    const Paired p = Interleaved(
        [&] {
          Picture p{};
          LoadBMP(path.c_str(), p);
          farfree(p.picture);
          farfree(p.palette);
        },
        [&] {
          int w, h, n;
          stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 0);
          stbi_image_free(pixels);
        });
    std::string what = std::string("LoadBMP ") + name;
    Ratio(what.c_str(), p, "stb_image");
  }
}

// The screen copies and a window move against memcpy of the same bytes.
void Screens(Peers& peers) {
  using namespace vgakit;
  std::printf("\nScreen copies and the window (path %s)\n",
              filter_core::path_name(vector_path::current_path()));
  VBEInfo = nullptr, ModeInfo = nullptr, CurBank = 0;
  VESASetMode(0x10F);
  Picture rgb{160, 120, farmalloc(57600), nullptr};
  std::memcpy(rgb.picture.host(), RandomBytes(57600).data(), 57600);
  int bank = 0;
  Ratio("window move (0x4F05)",
        Interleaved([&] { VESASwitchBank(uint16_t(bank ^= 1)); }, peers.copy64000),
        "memcpy 64000");
  Ratio("DrawPictureRGB 160 x 120 at (80, 25)",
        Interleaved([&] { picture2::DrawPictureRGB(80, 25, rgb); }, peers.copy57600),
        "memcpy 57600");
  farfree(rgb.picture);
  // The copy's cost per pixel, window moves included, from 40 x 25 up.
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{40, 25}, {80, 50}, {120, 75}, {160, 120}}) {
    Picture p{w, h, farmalloc(uint32_t(w) * h * 3), nullptr};
    const double us = Median([&] { picture2::DrawPictureRGB(80, 25, p); });
    std::printf("DrawPictureRGB %3u x %3u at (80, 25)         %9.2f us  %6.2f ns a pixel\n", w, h,
                us, 1000 * us / (w * h));
    farfree(p.picture);
  }
  SetVideoMode(0x13);
  Picture pal{320, 200, farmalloc(64000), nullptr};
  std::memcpy(pal.picture.host(), RandomBytes(64000).data(), 64000);
  Ratio("DrawPicture 320 x 200", Interleaved([&] { DrawPicture(0, 0, pal); }, peers.copy64000),
        "memcpy 64000");
  Ratio("palette demo copy 320 x 200",
        Interleaved([&] { paldemo::ShowPicture<paldemo::kFullScreen>(pal); }, peers.copy64000),
        "memcpy 64000");
  farfree(pal.picture);
}

// Shapes drawn before a demo's passes are timed: enough that every radius has been drawn
// (its heights and a filled circle's spans are worked out the first time, up to 0.1 ms each
// and 2.5 ms for all of palshapes1's 90) and the passes run as they do after the program's
// first seconds.
constexpr int kWarmUpShapes = 10000;

// One pass of palshapes1 and of palshapes2 in mode "a" and "b", each in a machine of its own,
// on a canvas after kWarmUpShapes shapes.
void PalettePasses(Peers& peers) {
  using namespace vgakit;
  {
    host::Machine m(Headless());
    paldemo::StartDemo();
    Picture P1{320, 200, farmalloc(64000), nullptr}, P2{};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < kWarmUpShapes; ++i) paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
    Ratio("palshapes1 a", Interleaved([&] {
            paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
            farfree(P2.picture);
            filter::Filter(P1, P2, 0);
            paldemo::ShowPicture<paldemo::kFullScreen>(P2);
            kbhit();
          }, peers.box320),
          "OpenCV box 320 x 200");
    Ratio("palshapes1 b", Interleaved([&] {
            paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
            paldemo::ShowPicture<paldemo::kFullScreen>(P1);
            kbhit();
          }, peers.copy64000),
          "memcpy 64000");
  }
  {
    host::Machine m(Headless());
    paldemo::StartDemo();
    Picture P1{160, 120, farmalloc(19200), nullptr}, P2{160, 120, farmalloc(19200), nullptr};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < kWarmUpShapes; ++i) paldemo::DrawRandomShape<paldemo::kWindow>(P1);
    Ratio("palshapes2 a", Interleaved([&] {
            paldemo::DrawRandomShape<paldemo::kWindow>(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            filtern2::Filter(P1, P2, 0);
            paldemo::ShowPicture<paldemo::kWindow>(P2);
            kbhit();
          }, peers.copy64000),
          "memcpy 64000");
    Ratio("palshapes2 b", Interleaved([&] {
            paldemo::DrawRandomShape<paldemo::kWindow>(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            paldemo::ShowPicture<paldemo::kWindow>(P1);
            kbhit();
          }, peers.copy64000),
          "memcpy 64000");
  }
}

// One pass of each shape demo in mode "a" (filtered) and "b" (as drawn), on a canvas after
// kWarmUpShapes shapes, each in a machine of its own as the program runs.
void ShapePasses(Peers& peers) {
  using namespace vgakit;
  std::printf("\nShape demo passes (a: filtered with kernel 0, b: as drawn)\n");
  PalettePasses(peers);
  for (int demo = 1; demo <= 3; ++demo) {
    host::Machine m(Headless());
    Picture P1{}, P2{};
    rgbdemo::Rate rate{};
    const std::string name = "rgbshapes" + std::to_string(demo);
    if (rgbdemo::StartDemo(name.c_str(), P1, P2, rate) != 0) return;
    for (int i = 0; i < kWarmUpShapes; ++i) rgbdemo::DrawRandomShape(P1);
    char mode = 'a';
    Ratio((name + " a").c_str(), Interleaved([&] {
            rgbdemo::DrawRandomShape(P1);
            if (demo == 1) {
              farfree(P2.picture);
              filter2::Filter(P1, P2, 0);
            } else {
              filter3::Filter(P1, P2, 0);
            }
            picture2::DrawPictureRGB(rgbdemo::kScreenX, rgbdemo::kScreenY, P2);
            rgbdemo::RateStep(rate);
            rgbdemo::ReadKey(mode, rate);
          }, peers.box160),
          "OpenCV box 160 x 120 x 3");
    Ratio((name + " b").c_str(), Interleaved([&] {
            rgbdemo::DrawRandomShape(P1);
            picture2::DrawPictureRGB(rgbdemo::kScreenX, rgbdemo::kScreenY, P1);
            rgbdemo::RateStep(rate);
            rgbdemo::ReadKey(mode, rate);
          }, peers.copy57600),
          "memcpy 57600");
  }
}

// The filters of one size and bytes per pixel on the same random picture.
void FilterTable(uint16_t w, uint16_t h, uint16_t bpp) {
  using namespace vgakit;
  using filter_core::Path;
  const uint32_t size = uint32_t(w) * h * bpp;
  const std::vector<uint8_t> bytes = RandomBytes(size);
  Picture source{w, h, far_ptr<uint8_t>(farmalloc(size)), nullptr};
  Picture dest{w, h, far_ptr<uint8_t>(farmalloc(size)), nullptr};
  std::memcpy(source.picture.host(), bytes.data(), size);
  cv::Mat src(h, w, bpp == 1 ? CV_8UC1 : CV_8UC3, source.picture.host());
  cv::Mat dst(h, w, src.type());

  auto copy = [&] {
    std::memcpy(dest.picture.host(), source.picture.host(), size);
    asm volatile("" ::: "memory");
  };
  std::vector<Path> paths;
  for (Path p : {Path::plain, Path::portable, Path::avx2, Path::avx512})
    if (filter_core::path_runs(p)) paths.push_back(p);
  const Path best = vector_path::current_path();
  // The box filter (kernel 0) against a memcpy of the picture, in turns.
  const Paired box = Interleaved(
      [&] {
        if (bpp == 1) filtern2::Filter(source, dest, 0);
        else filter3::Filter(source, dest, 0);
      },
      copy);

  std::printf("\n%u x %u x %u (%u bytes), memcpy %.2f us, box filter %.2f us = %.2f x memcpy;\n"
              "times in us, ratio = median of (%s path / OpenCV) over samples taken in turns\n",
              w, h, bpp, size, box.peer, box.work, box.ratio, filter_core::path_name(best));
  std::printf("kernel");
  for (Path p : paths) std::printf(" %8s", filter_core::path_name(p));
  std::printf(" %8s %8s %8s %6s\n", bpp == 1 ? "filter" : "filter2",
              bpp == 1 ? "filtern2" : "filter3", "OpenCV", "ratio");
  std::vector<double> ours, theirs, ratios;
  for (int kernel = 0; kernel < kKernelCount; ++kernel) {
    const uint16_t filt = uint16_t(10 * kernel);
    std::printf("%6d", kernel);
    for (Path p : paths) {
      filter_core::set_path(p);
      std::printf(" %8.2f", Median([&] {
                    filter_core::apply(source.picture, dest.picture, w, h, bpp, filt);
                  }));
    }
    filter_core::set_path(best);
    const double allocating = Median([&] {
      Picture d{};
      if (bpp == 1) filter::Filter(source, d, filt);
      else filter2::Filter(source, d, filt);
      farfree(d.picture);
    });
    cv::Mat kernel_f(3, 3, CV_32F);
    for (int i = 0; i < 9; ++i)
      kernel_f.at<float>(i / 3, i % 3) = float(Filters[filt + i]) / float(Filters[filt + 9]);
    // The prepared filter (the path chosen for the host) in turns with OpenCV.
    const Paired paired = Interleaved(
        [&] {
          if (bpp == 1) filtern2::Filter(source, dest, filt);
          else filter3::Filter(source, dest, filt);
        },
        [&] { cv::filter2D(src, dst, -1, kernel_f, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
    const double cv_time = paired.peer, ratio = paired.ratio;
    std::printf(" %8.2f %8.2f %8.2f %6.2f\n", allocating, paired.work, cv_time, ratio);
    ours.push_back(paired.work);
    theirs.push_back(cv_time);
    ratios.push_back(ratio);
  }
  const Stats o = Summary(ours), t = Summary(theirs), r = Summary(ratios);
  std::printf("min / median / max: vgakit %.2f / %.2f / %.2f us, OpenCV %.2f / %.2f / %.2f us, "
              "ratio %.2f / %.2f / %.2f\n",
              o.min, o.median, o.max, t.min, t.median, t.max, r.min, r.median, r.max);
  farfree(source.picture);
  farfree(dest.picture);
}

}  // namespace

int main() {
  cv::setNumThreads(1);
  Peers peers;
  {
    host::Machine machine(Headless());
    FilterTable(320, 200, 1);
    FilterTable(160, 120, 3);
    Loaders();
    Screens(peers);
  }
  ShapePasses(peers);
  return 0;
}
