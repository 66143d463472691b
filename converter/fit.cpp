#include "converter/fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/decode.h"

namespace converter {

namespace {

// Catmull-Rom: the cubic of B = 0, C = 1/2, which passes through the samples.
double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

// One axis of the resampling: each output sample's source samples and their weights
// (`gather`), and the same turned round, each source sample's outputs (`scatter`).
struct Axis {
  std::vector<uint32_t> gather_at, scatter_at;  // per output / source sample, + 1 at the end
  std::vector<int> gather_src, scatter_out;
  std::vector<float> gather_weight, scatter_weight;
  std::vector<int> last_src;  // per output: its last source sample

  // `n_out` samples over source samples lo .. hi (of `n_src`, the edges repeated beyond).
  void make(int n_src, int n_out, double lo, double hi) {
    double scale = n_out / (hi - lo);
    // Shrinking, the filter is widened to the scale: each output covers 4 / scale sources.
    double squeeze = scale < 1 ? scale : 1, radius = 2 / squeeze;
    gather_at.assign(1, 0);
    last_src.resize(size_t(n_out));
    std::vector<double> weights;
    for (int i = 0; i < n_out; ++i) {
      double u = lo + (i + 0.5) / scale;
      int j0 = int(std::floor(u - radius - 0.5)), j1 = int(std::ceil(u + radius));
      int first = std::clamp(j0, 0, n_src - 1), last = std::clamp(j1, 0, n_src - 1);
      weights.assign(size_t(last - first + 1), 0.0);
      double sum = 0;
      for (int j = j0; j <= j1; ++j) {
        double w = catmull_rom((j + 0.5 - u) * squeeze);
        weights[size_t(std::clamp(j, 0, n_src - 1) - first)] += w;
        sum += w;
      }
      int last_used = first;
      for (int j = first; j <= last; ++j) {
        double w = weights[size_t(j - first)];
        if (w == 0) continue;
        gather_src.push_back(j);
        gather_weight.push_back(float(w / sum));
        last_used = j;
      }
      gather_at.push_back(uint32_t(gather_src.size()));
      last_src[size_t(i)] = last_used;
    }
    scatter_at.assign(size_t(n_src) + 1, 0);
    for (int j : gather_src) ++scatter_at[size_t(j) + 1];
    for (size_t j = 1; j < scatter_at.size(); ++j) scatter_at[j] += scatter_at[j - 1];
    scatter_out.resize(gather_src.size());
    scatter_weight.resize(gather_src.size());
    std::vector<uint32_t> next(scatter_at.begin(), scatter_at.end() - 1);
    for (int i = 0; i < n_out; ++i)
      for (uint32_t k = gather_at[size_t(i)]; k < gather_at[size_t(i) + 1]; ++k) {
        uint32_t at = next[size_t(gather_src[k])]++;
        scatter_out[at] = i;
        scatter_weight[at] = gather_weight[k];
      }
  }
};

// Where the picture goes in the target and which part of it: source samples s0 .. s1 of its
// width and t0 .. t1 of its height fill dw x dh pixels at (x0, y0).
struct Geometry {
  double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  int dw = 0, dh = 0, x0 = 0, y0 = 0;
};

Geometry geometry(int width, int height, Fit fit, Crop crop, int sw, int sh) {
  Geometry g;
  g.dw = width, g.dh = height;
  double source_aspect = double(sw) / sh;
  double target_aspect = double(width) * kPixelAspect / height;
  if (fit == Fit::contain) {
    if (source_aspect > target_aspect)
      g.dh = std::max(1, int(std::lround(height * target_aspect / source_aspect)));
    else
      g.dw = std::max(1, int(std::lround(width * source_aspect / target_aspect)));
  } else if (fit == Fit::cover) {
    if (source_aspect > target_aspect) {
      double used = target_aspect / source_aspect;
      g.s0 = crop == Crop::left ? 0 : crop == Crop::right ? 1 - used : (1 - used) / 2;
      g.s1 = g.s0 + used;
    } else {
      double used = source_aspect / target_aspect;
      g.t0 = crop == Crop::top ? 0 : crop == Crop::bottom ? 1 - used : (1 - used) / 2;
      g.t1 = g.t0 + used;
    }
  }
  g.x0 = (width - g.dw) / 2, g.y0 = (height - g.dh) / 2;
  return g;
}

// The most the rows in order may hold at once (rows of the source's width in floats); more,
// and the rows are resampled across first into the target-size sums.
constexpr size_t kOpenRowBytes = 8u << 20;

}  // namespace

struct Fitter::Plan {
  int sw = 0, sh = 0;
  Geometry g;
  Axis xs, ys;
  bool down_first = false;  // rows in order: each summed down into its outputs' open rows
  std::vector<std::vector<float>> open, spare;
  std::vector<float> line, across, sums;  // a source row, a row across, the target's sums
};

Fitter::Fitter(int width, int height, Fit fit, Crop crop, const std::array<uint8_t, 3>& background)
    : width_(width), height_(height), fit_(fit), crop_(crop), background_(background) {}

Fitter::~Fitter() = default;

bool Fitter::begin(int width, int height, bool, bool in_order, std::string* why) {
  if (!size_accepted(uint64_t(width), uint64_t(height), why)) return false;
  plan_ = std::make_unique<Plan>();
  Plan& p = *plan_;
  p.sw = width, p.sh = height;
  p.g = geometry(width_, height_, fit_, crop_, width, height);
  p.xs.make(width, p.g.dw, p.g.s0 * width, p.g.s1 * width);
  p.ys.make(height, p.g.dh, p.g.t0 * height, p.g.t1 * height);
  p.sums.assign(size_t(p.g.dw) * p.g.dh * 3, 0.0f);
  p.line.resize(size_t(width) * 3);
  p.across.resize(size_t(p.g.dw) * 3);
  if (in_order) {
    // The most output rows open at once: those whose source rows span a source row.
    std::vector<int> change(size_t(height) + 1, 0);
    for (int o = 0; o < p.g.dh; ++o) {
      ++change[size_t(p.ys.gather_src[p.ys.gather_at[size_t(o)]])];
      --change[size_t(p.ys.last_src[size_t(o)]) + 1];
    }
    int now = 0, most = 0;
    for (int y = 0; y < height; ++y) most = std::max(most, now += change[size_t(y)]);
    p.down_first = size_t(most) * width * 3 * sizeof(float) <= kOpenRowBytes;
  }
  if (p.down_first) p.open.resize(size_t(p.g.dh));
  return true;
}

int Fitter::reduction(int width, int height) const {
  Geometry g = geometry(width_, height_, fit_, crop_, width, height);
  double span_x = (g.s1 - g.s0) * width, span_y = (g.t1 - g.t0) * height;
  // Still at least twice the target's size each way once divided.
  for (int r = 8; r > 1; r /= 2)
    if (span_x / r >= 2.0 * g.dw && span_y / r >= 2.0 * g.dh) return r;
  return 1;
}

namespace {

// A whole source row across to the target's width: each output the sum of its taps.
void across_whole(const Fitter::Plan& p, const float* row, float* out) {
  for (int i = 0; i < p.g.dw; ++i) {
    float r = 0, g = 0, b = 0;
    for (uint32_t c = p.xs.gather_at[size_t(i)]; c < p.xs.gather_at[size_t(i) + 1]; ++c) {
      const float* s = &row[size_t(p.xs.gather_src[c]) * 3];
      float cw = p.xs.gather_weight[c];
      r += cw * s[0], g += cw * s[1], b += cw * s[2];
    }
    out[3 * i] = r, out[3 * i + 1] = g, out[3 * i + 2] = b;
  }
}

}  // namespace

void Fitter::row(int y, int x0, int step, int count, const void* rgb, bool wide) {
  Plan& p = *plan_;
  if (y < 0 || y >= p.sh || count <= 0) return;
  uint32_t from = p.ys.scatter_at[size_t(y)], to = p.ys.scatter_at[size_t(y) + 1];
  if (from == to) return;  // a row no output uses (cropped)
  size_t n = size_t(count) * 3;
  float* line = p.line.data();
  if (wide) {
    const uint16_t* s = static_cast<const uint16_t*>(rgb);
    for (size_t i = 0; i < n; ++i) line[i] = float(s[i]) * (1.0f / 257);
  } else {
    const uint8_t* s = static_cast<const uint8_t*>(rgb);
    for (size_t i = 0; i < n; ++i) line[i] = float(s[i]);
  }
  const size_t dw3 = size_t(p.g.dw) * 3;
  if (p.down_first && x0 == 0 && step == 1 && count == p.sw) {
    for (uint32_t k = from; k < to; ++k) {
      int o = p.ys.scatter_out[k];
      float w = p.ys.scatter_weight[k];
      std::vector<float>& acc = p.open[size_t(o)];
      if (acc.empty()) {
        if (!p.spare.empty()) {
          acc.swap(p.spare.back());
          p.spare.pop_back();
        }
        acc.assign(n, 0.0f);
      }
      float* a = acc.data();
      for (size_t i = 0; i < n; ++i) a[i] += w * line[i];
      if (p.ys.last_src[size_t(o)] != y) continue;
      // The output row is whole: across into the target.
      float* out = &p.sums[size_t(o) * dw3];
      across_whole(p, a, p.across.data());
      for (size_t i = 0; i < dw3; ++i) out[i] += p.across[i];
      p.spare.emplace_back();
      p.spare.back().swap(acc);
    }
    return;
  }
  // Across first, from whichever pixels came, then down into every output row they reach.
  float* across = p.across.data();
  if (x0 == 0 && step == 1 && count == p.sw) {
    across_whole(p, line, across);
  } else {
    std::fill(p.across.begin(), p.across.end(), 0.0f);
    for (int k = 0; k < count; ++k) {
      int x = x0 + k * step;
      if (x < 0 || x >= p.sw) continue;
      const float* s = &line[size_t(k) * 3];
      for (uint32_t c = p.xs.scatter_at[size_t(x)]; c < p.xs.scatter_at[size_t(x) + 1]; ++c) {
        float* d = &across[size_t(p.xs.scatter_out[c]) * 3];
        float w = p.xs.scatter_weight[c];
        d[0] += w * s[0], d[1] += w * s[1], d[2] += w * s[2];
      }
    }
  }
  for (uint32_t k = from; k < to; ++k) {
    float* out = &p.sums[size_t(p.ys.scatter_out[k]) * dw3];
    float w = p.ys.scatter_weight[k];
    for (size_t i = 0; i < dw3; ++i) out[i] += w * across[i];
  }
}

RgbImage Fitter::result() {
  RgbImage out;
  out.width = width_, out.height = height_;
  out.rgb.resize(size_t(width_) * height_ * 3);
  for (size_t i = 0; i < out.rgb.size(); ++i) out.rgb[i] = background_[i % 3];
  if (!plan_) return out;
  const Plan& p = *plan_;
  for (int y = 0; y < p.g.dh; ++y)
    for (int x = 0; x < p.g.dw * 3; ++x) {
      float v = std::clamp(p.sums[(size_t(y) * p.g.dw) * 3 + size_t(x)], 0.0f, 255.0f);
      out.rgb[(size_t(p.g.y0 + y) * width_ + p.g.x0) * 3 + size_t(x)] = uint8_t(v + 0.5f);
    }
  return out;
}

bool FitAll::begin(int width, int height, bool wide, bool in_order, std::string* why) {
  for (Fitter* f : fits_)
    if (!f->begin(width, height, wide, in_order, why)) return false;
  return true;
}

int FitAll::reduction(int width, int height) const {
  int r = 8;
  for (const Fitter* f : fits_) r = std::min(r, f->reduction(width, height));
  return r;
}

void FitAll::row(int y, int x0, int step, int count, const void* rgb, bool wide) {
  for (Fitter* f : fits_) f->row(y, x0, step, count, rgb, wide);
}

bool SourceSink::begin(int width, int height, bool wide, bool, std::string* why) {
  if (!size_accepted(uint64_t(width), uint64_t(height), why)) return false;
  make_source(width, height, wide, out_);
  return true;
}

void SourceSink::row(int y, int x0, int step, int count, const void* rgb, bool wide) {
  if (y < 0 || y >= out_->height || wide != out_->wide) return;
  size_t bytes = wide ? 6 : 3;
  const uint8_t* s = static_cast<const uint8_t*>(rgb);
  for (int k = 0; k < count; ++k) {
    int x = x0 + k * step;
    if (x < 0 || x >= out_->width) continue;
    std::memcpy(&out_->bytes[(size_t(y) * out_->width + x) * bytes], s + k * bytes, bytes);
  }
}

RgbImage fit_to(const Source& source, int width, int height, Fit fit,
                const std::array<uint8_t, 3>& background, Crop crop) {
  Fitter fitter(width, height, fit, crop, background);
  std::string why;
  if (source.width > 0 && source.height > 0 &&
      fitter.begin(source.width, source.height, source.wide, true, &why)) {
    size_t row = size_t(source.width) * 3 * (source.wide ? 2 : 1);
    for (int y = 0; y < source.height; ++y)
      fitter.row(y, 0, 1, source.width, &source.bytes[size_t(y) * row], source.wide);
  }
  return fitter.result();
}

}  // namespace converter
