// vgakit next to the libraries a user would reach for, in one process on the same bytes:
// the four table filters (and each path of their pixel loop) on all 38 kernels against
// OpenCV's filter2D with the equivalent float kernel (one thread, replicated border), the
// BMP loader against stb_image on the sample pictures, the screen copies and a window move
// against memcpy, and one pass of each shape demo. Prints medians in microseconds and the
// ratios.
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
#include "lib/picture2.h"
#include "lib/screen256.h"
#include "lib/vesa1.h"
#include "pc/machine.h"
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

pc::MachineOptions Headless() {
  pc::MachineOptions o;
  o.display = pc::DisplayKind::none;
  return o;
}

void Ratio(const char* what, double us, const char* to, double base) {
  std::printf("%-44s %9.2f us  %6.2f x %s\n", what, us, us / base, to);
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

// A memcpy of `size` bytes between two host blocks.
double Memcpy(uint32_t size) {
  std::vector<uint8_t> a = RandomBytes(size), b(size);
  return Median([&] {
    std::memcpy(b.data(), a.data(), size);
    asm volatile("" ::: "memory");
  });
}

// OpenCV's box filter (kernel 0 of the table) on a random picture.
double OpenCvBox(uint16_t w, uint16_t h, uint16_t bpp) {
  std::vector<uint8_t> bytes = RandomBytes(size_t(w) * h * bpp);
  cv::Mat src(h, w, bpp == 1 ? CV_8UC1 : CV_8UC3, bytes.data()), dst;
  cv::Mat k(3, 3, CV_32F, cv::Scalar(1.0f / 9.0f));
  return Median([&] { cv::filter2D(src, dst, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
}

// The BMP loader and stb_image on the sample pictures, both from the file.
void Loaders() {
  std::printf("\nBMP loading, from the file\n");
  for (const char* name : {"butrscrn.bmp", "butr24.bmp"}) {
    const std::string path = std::string(VGAKIT_ASSETS_DIR) + "/" + name;
    const double ours = Median([&] {
      Picture p{};
      LoadBMP(path.c_str(), p);
      farfree(p.picture);
      farfree(p.palette);
    });
    const double stb = Median([&] {
      int w, h, n;
      stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 0);
      stbi_image_free(pixels);
    });
    std::string what = std::string("LoadBMP ") + name;
    Ratio(what.c_str(), ours, "stb_image", stb);
  }
}

// The screen copies and a window move against memcpy of the same bytes.
void Screens(double copy64000, double copy57600) {
  using namespace vgakit;
  std::printf("\nScreen copies and the window\n");
  VBEInfo = nullptr, ModeInfo = nullptr, CurBank = 0;
  VESASetMode(0x10F);
  Picture rgb{160, 120, farmalloc(57600), nullptr};
  std::memcpy(rgb.picture.host(), RandomBytes(57600).data(), 57600);
  int bank = 0;
  const double move = Median([&] { VESASwitchBank(uint16_t(bank ^= 1)); });
  Ratio("window move (0x4F05)", move, "memcpy 64000", copy64000);
  Ratio("DrawPictureRGB 160 x 120 at (80, 25)",
        Median([&] { picture2::DrawPictureRGB(80, 25, rgb); }), "memcpy 57600", copy57600);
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
  Ratio("DrawPicture 320 x 200", Median([&] { DrawPicture(0, 0, pal); }), "memcpy 64000",
        copy64000);
  Ratio("palette demo copy 320 x 200",
        Median([&] { paldemo::ShowPicture<paldemo::kFullScreen>(pal); }), "memcpy 64000",
        copy64000);
  farfree(pal.picture);
}

// One pass of palshapes1 and of palshapes2 in mode "a" and "b", each in a machine of its own,
// on a canvas that already holds 200 shapes.
void PalettePasses(double copy64000, double box320) {
  using namespace vgakit;
  {
    pc::Machine m(Headless());
    paldemo::StartDemo();
    Picture P1{320, 200, farmalloc(64000), nullptr}, P2{};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
    Ratio("palshapes1 a", Median([&] {
            paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
            farfree(P2.picture);
            filter::Filter(P1, P2, 0);
            paldemo::ShowPicture<paldemo::kFullScreen>(P2);
            kbhit();
          }),
          "OpenCV box 320 x 200", box320);
    Ratio("palshapes1 b", Median([&] {
            paldemo::DrawRandomShape<paldemo::kFullScreen>(P1);
            paldemo::ShowPicture<paldemo::kFullScreen>(P1);
            kbhit();
          }),
          "memcpy 64000", copy64000);
  }
  {
    pc::Machine m(Headless());
    paldemo::StartDemo();
    Picture P1{160, 120, farmalloc(19200), nullptr}, P2{160, 120, farmalloc(19200), nullptr};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) paldemo::DrawRandomShape<paldemo::kWindow>(P1);
    Ratio("palshapes2 a", Median([&] {
            paldemo::DrawRandomShape<paldemo::kWindow>(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            filtern2::Filter(P1, P2, 0);
            paldemo::ShowPicture<paldemo::kWindow>(P2);
            kbhit();
          }),
          "memcpy 64000", copy64000);
    Ratio("palshapes2 b", Median([&] {
            paldemo::DrawRandomShape<paldemo::kWindow>(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            paldemo::ShowPicture<paldemo::kWindow>(P1);
            kbhit();
          }),
          "memcpy 64000", copy64000);
  }
}


// One pass of each shape demo in mode "a" (filtered) and "b" (as drawn), on a canvas that
// already holds 200 shapes, each in a machine of its own as the program runs.
void ShapePasses(double copy64000, double copy57600, double box320, double box160) {
  using namespace vgakit;
  std::printf("\nShape demo passes (a: filtered with kernel 0, b: as drawn)\n");
  PalettePasses(copy64000, box320);
  for (int demo = 1; demo <= 3; ++demo) {
    pc::Machine m(Headless());
    Picture P1{}, P2{};
    rgbdemo::Rate rate{};
    const std::string name = "rgbshapes" + std::to_string(demo);
    if (rgbdemo::StartDemo(name.c_str(), P1, P2, rate) != 0) return;
    for (int i = 0; i < 200; ++i) rgbdemo::DrawRandomShape(P1);
    char mode = 'a';
    Ratio((name + " a").c_str(), Median([&] {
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
          }),
          "OpenCV box 160 x 120 x 3", box160);
    Ratio((name + " b").c_str(), Median([&] {
            rgbdemo::DrawRandomShape(P1);
            picture2::DrawPictureRGB(rgbdemo::kScreenX, rgbdemo::kScreenY, P1);
            rgbdemo::RateStep(rate);
            rgbdemo::ReadKey(mode, rate);
          }),
          "memcpy 57600", copy57600);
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

  const double copy = Median([&] {
    std::memcpy(dest.picture.host(), source.picture.host(), size);
    asm volatile("" ::: "memory");
  });
  std::vector<Path> paths;
  for (Path p : {Path::plain, Path::portable, Path::avx2, Path::avx512})
    if (filter_core::PathRuns(p)) paths.push_back(p);
  const Path best = filter_core::SetPath(Path::plain);
  filter_core::SetPath(best);

  std::printf("\n%u x %u x %u (%u bytes), memcpy %.2f us; times in us, ratio = %s path / OpenCV\n",
              w, h, bpp, size, copy, filter_core::PathName(best));
  std::printf("kernel");
  for (Path p : paths) std::printf(" %8s", filter_core::PathName(p));
  std::printf(" %8s %8s %8s %6s\n", bpp == 1 ? "filter" : "filter2",
              bpp == 1 ? "filtern2" : "filter3", "OpenCV", "ratio");
  std::vector<double> ours, theirs, ratios;
  for (int kernel = 0; kernel < kKernelCount; ++kernel) {
    const uint16_t filt = uint16_t(10 * kernel);
    std::printf("%6d", kernel);
    for (Path p : paths) {
      filter_core::SetPath(p);
      std::printf(" %8.2f", Median([&] {
                    filter_core::Apply(source.picture, dest.picture, w, h, bpp, filt);
                  }));
    }
    filter_core::SetPath(best);
    const double allocating = Median([&] {
      Picture d{};
      if (bpp == 1) filter::Filter(source, d, filt);
      else filter2::Filter(source, d, filt);
      farfree(d.picture);
    });
    const double prepared = Median([&] {
      if (bpp == 1) filtern2::Filter(source, dest, filt);
      else filter3::Filter(source, dest, filt);
    });
    cv::Mat kernel_f(3, 3, CV_32F);
    for (int i = 0; i < 9; ++i)
      kernel_f.at<float>(i / 3, i % 3) = float(Filters[filt + i]) / float(Filters[filt + 9]);
    const double cv_time = Median([&] {
      cv::filter2D(src, dst, -1, kernel_f, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    });
    const double ratio = prepared / cv_time;
    std::printf(" %8.2f %8.2f %8.2f %6.2f\n", allocating, prepared, cv_time, ratio);
    ours.push_back(prepared);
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
  const double copy64000 = Memcpy(64000), copy57600 = Memcpy(57600);
  const double box320 = OpenCvBox(320, 200, 1), box160 = OpenCvBox(160, 120, 3);
  std::printf("memcpy 64000 bytes %.2f us, 57600 bytes %.2f us; OpenCV box filter 320 x 200 "
              "%.2f us, 160 x 120 x 3 %.2f us\n", copy64000, copy57600, box320, box160);
  {
    pc::Machine machine(Headless());
    FilterTable(320, 200, 1);
    FilterTable(160, 120, 3);
    Loaders();
    Screens(copy64000, copy57600);
  }
  ShapePasses(copy64000, copy57600, box320, box160);
  return 0;
}
