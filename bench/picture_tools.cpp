// vgakit-filter next to the tools a user would otherwise run for the same job, whole
// processes on the same files, pinned to four cores: ImageMagick's convert (resize, 256
// colours for the 8-bit job, a 3 x 3 convolution) and vips conv (the convolution at full
// size), each timed in turns (vgakit 8-bit, vgakit 24-bit, ImageMagick 8-bit, ImageMagick
// 24-bit, vips, then again), median wall and CPU time of ROUNDS. Then the peak memory of
// vgakit-picture on large pictures drawn here (PNG plain and interlaced, JPEG baseline and
// progressive at 8192 x 8192) and on a 500 MB file of zeros. Only its own child processes are
// measured (wait4); the load average is printed before and after.
// Run by hand: build/plain/bench/picture_tools [ROUNDS]   (needs imagemagick, libvips-tools)
#include <fcntl.h>
#include <stdio.h>  // jpeglib.h needs FILE first
#include <jpeglib.h>
#include <png.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Sample {
  double wall = 0, cpu = 0;
  long peak_kb = 0;
  int status = -1;
};

// Runs `args` with standard output and error thrown away, on cores 0 to 3.
Sample run(const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int c = 0; c < 4; ++c) CPU_SET(c, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1), dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Sample s;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  s.peak_kb = usage.ru_maxrss;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return s;
}

// A photograph-like picture: light across, a sky and hills, texture that does not compress.
std::vector<uint8_t> draw(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      double u = double(x) / w, v = double(y) / h;
      double hill = 0.55 + 0.1 * std::sin(u * 9.0) + 0.05 * std::sin(u * 31.0);
      bool sky = v < hill;
      double grain = double(noise >> 27) - 16;
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      double r = sky ? 90 + 120 * v : 60 + 80 * u, g = sky ? 140 + 90 * v : 110 - 40 * v,
             b = sky ? 230 - 40 * v : 50 + 30 * std::sin(u * 50 + v * 20);
      p[0] = uint8_t(std::clamp(r + grain, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(g + grain, 0.0, 255.0));
      p[2] = uint8_t(std::clamp(b + grain, 0.0, 255.0));
    }
  return rgb;
}

bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
               bool interlaced) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y)
      png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * w * 3]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool write_jpeg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
                bool progressive) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h);
  c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(c.next_scanline) * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void load(const char* when) {
  double avg[3] = {0, 0, 0};
  getloadavg(avg, 3);
  std::printf("load average %s: %.1f %.1f %.1f\n", when, avg[0], avg[1], avg[2]);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string dir = (std::filesystem::temp_directory_path() / "vgakit-tools-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string bin = VGAKIT_BIN_DIR;
  const std::string filter = bin + "/vgakit-filter", picture = bin + "/vgakit-picture";
  std::FILE* mask = std::fopen((dir + "/mask.mat").c_str(), "w");
  std::fputs("3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n", mask);
  std::fclose(mask);
  const std::string kernel = "3x3:1,1,1,1,1,1,1,1,1";
  load("before");
  std::printf("%-11s %-22s %10s %10s %8s\n", "input", "command", "wall ms", "CPU ms", "peak MB");
  struct Size {
    int w, h;
  } sizes[] = {{320, 200}, {1920, 1080}, {4096, 4096}};
  for (const Size& size : sizes) {
    std::string in = dir + "/in-" + std::to_string(size.w) + ".png";
    if (!write_png(in, size.w, size.h, draw(size.w, size.h), false)) return 1;
    std::string out = dir + "/out.png";
    struct Job {
      const char* name;
      std::vector<std::string> args;
      std::vector<double> wall{}, cpu{};
      long peak = 0;
    } jobs[] = {
        {"vgakit-filter 8-bit", {filter, in, "--kernel=3", "-o", out}, {}, {}, 0},
        {"vgakit-filter 24-bit", {filter, in, "--kernel=3", "--depth=24", "-o", out}, {}, {}, 0},
        {"ImageMagick 8-bit",
         {"/usr/bin/convert", in, "-resize", "320x200", "-colors", "256", "-morphology",
          "Convolve", kernel, out},
         {}, {}, 0},
        {"ImageMagick 24-bit",
         {"/usr/bin/convert", in, "-resize", "160x120", "-morphology", "Convolve", kernel, out},
         {}, {}, 0},
        {"vips conv (full size)", {"vips", "conv", in, out, dir + "/mask.mat"}, {}, {}, 0},
    };
    for (int r = 0; r < rounds; ++r)
      for (Job& job : jobs) {
        Sample s = run(job.args);
        if (s.status != 0) std::printf("%s: status %d\n", job.name, s.status);
        job.wall.push_back(s.wall * 1000), job.cpu.push_back(s.cpu * 1000);
        job.peak = std::max(job.peak, s.peak_kb);
      }
    for (const Job& job : jobs)
      std::printf("%4d x %-4d %-22s %10.0f %10.0f %8.1f\n", size.w, size.h, job.name,
                  median(job.wall), median(job.cpu), job.peak / 1024.0);
  }
  load("after the times");

  // Peak memory of vgakit-picture on large pictures and on zeros.
  std::printf("\n%-44s %8s %8s %8s %s\n", "vgakit-picture on", "wall ms", "CPU ms", "peak MB",
              "status");
  std::vector<uint8_t> big = draw(8192, 8192);
  struct Input {
    const char* name;
    std::string file;
    std::function<bool(const std::string&)> make;
  } inputs[] = {
      {"8192 x 8192 PNG", dir + "/big.png",
       [&](const std::string& p) { return write_png(p, 8192, 8192, big, false); }},
      {"8192 x 8192 interlaced PNG", dir + "/big-i.png",
       [&](const std::string& p) { return write_png(p, 8192, 8192, big, true); }},
      {"8192 x 8192 baseline JPEG", dir + "/big.jpg",
       [&](const std::string& p) { return write_jpeg(p, 8192, 8192, big, false); }},
      {"8192 x 8192 progressive JPEG", dir + "/big-p.jpg",
       [&](const std::string& p) { return write_jpeg(p, 8192, 8192, big, true); }},
      {"500 MB of zeros", dir + "/zeros", [](const std::string& p) {
         int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         bool ok = fd >= 0 && ftruncate(fd, 500 << 20) == 0;
         if (fd >= 0) close(fd);
         return ok;
       }},
  };
  // All written first, and the drawing let go: a child's peak counts what it was forked from.
  for (const Input& input : inputs)
    if (!input.make(input.file)) return 1;
  std::vector<uint8_t>().swap(big);
  for (const Input& input : inputs) {
    Sample s = run({picture, input.file, "--out", dir + "/pair"});
    std::printf("%-44s %8.0f %8.0f %8.1f %d\n", input.name, s.wall * 1000, s.cpu * 1000,
                s.peak_kb / 1024.0, s.status);
    std::filesystem::remove(input.file);
  }
  load("after");
  std::filesystem::remove_all(dir);
  return 0;
}
