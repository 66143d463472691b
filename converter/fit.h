// The fit of a picture to a target size, computed from its rows as a decoder delivers them,
// so that the whole picture is never held: what is kept is a few rows of the source's width
// (rows in order) or the target's own size in floats (rows in any order, such as an
// interlaced file's passes).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converter/convert.h"

namespace converter {

// Where a decoder puts the rows it decodes, alpha already composited on the background.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The picture's size, before any row; `wide` when its rows come in 16 bits, `in_order`
  // when every row comes once, top first, whole. False when the picture is not taken (with
  // `why`).
  virtual bool begin(int width, int height, bool wide, bool in_order, std::string* why) = 0;
  // By how much (1, 2, 4 or 8) a decoder that can decode at a fraction of the size may
  // divide a picture of width x height and still give the fit all it needs.
  virtual int reduction(int width, int height) const { (void)width, (void)height; return 1; }
  // `count` pixels of row y at columns x0, x0 + step, ...: red, green, blue each, 8 bits
  // (`wide` false) or 16 bits in host order.
  virtual void row(int y, int x0, int step, int count, const void* rgb, bool wide) = 0;
};

// A whole row of 8-bit pixels.
inline void put_row(RowSink* sink, int y, int width, const uint8_t* rgb) {
  sink->row(y, 0, 1, width, rgb, false);
}

// The resampling to one target, Catmull-Rom both ways (an interpolating cubic, sharp and close
// to a windowed sinc), widened to the scale when shrinking so that every source pixel counts,
// the source's edges repeated beyond it.
class Fitter : public RowSink {
 public:
  Fitter(int width, int height, Fit fit, Crop crop, const std::array<uint8_t, 3>& background);
  ~Fitter() override;
  bool begin(int width, int height, bool wide, bool in_order, std::string* why) override;
  int reduction(int width, int height) const override;
  void row(int y, int x0, int step, int count, const void* rgb, bool wide) override;
  // The target, the picture placed on the background as the fit says; the rows that did not
  // come count as black.
  RgbImage result();

  struct Plan;

 private:
  int width_, height_;
  Fit fit_;
  Crop crop_;
  std::array<uint8_t, 3> background_;
  std::unique_ptr<Plan> plan_;
};

// Several fits from the same rows.
class FitAll : public RowSink {
 public:
  explicit FitAll(std::vector<Fitter*> fits) : fits_(std::move(fits)) {}
  bool begin(int width, int height, bool wide, bool in_order, std::string* why) override;
  int reduction(int width, int height) const override;
  void row(int y, int x0, int step, int count, const void* rgb, bool wide) override;

 private:
  std::vector<Fitter*> fits_;
};

// The rows collected into a whole Source (for fit_to and the tests).
class SourceSink : public RowSink {
 public:
  explicit SourceSink(Source* out) : out_(out) {}
  bool begin(int width, int height, bool wide, bool in_order, std::string* why) override;
  void row(int y, int x0, int step, int count, const void* rgb, bool wide) override;

 private:
  Source* out_;
};

}  // namespace converter
