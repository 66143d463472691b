// Asset tool: draws the sample images procedurally, a butterfly on a flower in a meadow,
// with smooth gradients (sky, hills, petals), hard edges (outlines, wing borders) and fine
// detail (grass blades, seeds, veins, antennae):
//   butrscrn.bmp  320 x 200, 256 colours from a designed palette, info header, uncompressed
//   butr24.bmp    160 x 120, 24-bit, supersampled
// Usage: drawassets OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

// A colour ramp: `count` palette entries from `base`, interpolated through its stops.
struct Ramp {
  int base, count;
  std::vector<Rgb> stops;
};

enum RampId { kSky, kHill, kGrass, kPetal, kCentre, kWing, kGrey, kRamps };

const Ramp kRampTable[kRamps] = {
    {1, 56, {{18, 36, 110}, {60, 110, 200}, {175, 210, 240}, {250, 240, 215}}},
    {57, 32, {{30, 70, 70}, {80, 130, 90}, {150, 190, 120}}},
    {89, 32, {{10, 40, 8}, {50, 120, 25}, {150, 215, 70}}},
    {121, 40, {{90, 0, 60}, {200, 40, 140}, {250, 150, 210}, {255, 230, 245}}},
    {161, 24, {{60, 30, 5}, {160, 90, 10}, {255, 210, 50}}},
    {185, 40, {{110, 20, 0}, {230, 90, 0}, {255, 170, 30}, {255, 235, 120}}},
    {225, 31, {{6, 6, 8}, {120, 120, 125}, {252, 252, 250}}},
};

Rgb ramp_colour(const Ramp& ramp, double t) {
  t = std::clamp(t, 0.0, 1.0);
  double s = t * double(ramp.stops.size() - 1);
  size_t i = std::min(size_t(s), ramp.stops.size() - 2);
  double f = s - double(i);
  const Rgb &a = ramp.stops[i], &b = ramp.stops[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// What a point of the scene shows: a ramp and a shade 0..1 along it (ramp -1: black).
struct Sample {
  int ramp;
  double t;
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double sq(double v) { return v * v; }

uint32_t hash(uint32_t v) {
  v ^= v >> 16, v *= 0x7feb352d, v ^= v >> 15, v *= 0x846ca68b, v ^= v >> 16;
  return v;
}
double hash01(int32_t v) { return double(hash(uint32_t(v)) & 0xFFFFFF) / double(0xFFFFFF); }

// The scene in display units: X from 0 to 4 (left to right), Y from 0 to 3 (top to bottom).

double hill_line(double X) { return 1.72 + 0.13 * std::sin(2.1 * X + 1.0) + 0.05 * std::sin(5.3 * X); }
double meadow_line(double X) { return 2.25 + 0.04 * std::sin(3.0 * X + 0.4); }

Sample background(double X, double Y) {
  double hill = hill_line(X), meadow = meadow_line(X);
  if (Y < hill) {
    // Sky: deep blue at the top to pale at the horizon, with a soft glow around the sun.
    double t = 0.78 * Y / 1.9;
    double d2 = sq(X - 3.35) + sq(Y - 0.45);
    t += 0.55 * std::exp(-d2 / 0.09);
    if (d2 < sq(0.16)) t = 1.0;  // the sun's disc: a hard edge
    return {kSky, clamp01(t)};
  }
  if (Y < meadow) {
    // Hills: lit from the upper right, darker down the slope.
    double slope = (hill_line(X + 0.01) - hill_line(X - 0.01)) / 0.02;
    double t = 0.75 - 0.9 * (Y - hill) + 0.6 * slope;
    return {kHill, clamp01(t)};
  }
  // Meadow: brighter towards the front, crossed by thin blades of grass.
  double depth = (Y - meadow) / (3.0 - meadow);
  double t = 0.35 + 0.4 * depth;
  double column = X * 160.0;
  int32_t blade = int32_t(std::floor(column));
  double lean = (hash01(blade * 3 + 1) - 0.5) * 0.6;
  int32_t shifted = int32_t(std::floor(column - lean * (3.0 - Y) * 40.0));
  double height = 0.15 + 0.5 * hash01(shifted * 7 + 5);
  if (3.0 - Y < height * (0.4 + depth)) t += (hash01(shifted) - 0.4) * 0.5;
  return {kGrass, clamp01(t)};
}

// Distance from P to the segment AB.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double vx = bx - ax, vy = by - ay;
  double u = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
  return std::hypot(px - ax - u * vx, py - ay - u * vy);
}

// A quadratic curve sampled as a polyline; the distance from P to it and the curve
// parameter of the nearest point.
double curve_distance(double px, double py, const double (&c)[6], double* along = nullptr) {
  double best = 1e9, best_u = 0;
  double lx = c[0], ly = c[1];
  const int steps = 24;
  for (int i = 1; i <= steps; ++i) {
    double u = double(i) / steps, w = 1 - u;
    double x = w * w * c[0] + 2 * w * u * c[2] + u * u * c[4];
    double y = w * w * c[1] + 2 * w * u * c[3] + u * u * c[5];
    double d = segment_distance(px, py, lx, ly, x, y);
    if (d < best) best = d, best_u = u;
    lx = x, ly = y;
  }
  if (along) *along = best_u;
  return best;
}

constexpr double kFlowerX = 2.5, kFlowerY = 1.62;

bool stem(double X, double Y, Sample* s) {
  static const double stem_curve[6] = {2.8, 3.05, 2.9, 2.3, kFlowerX, kFlowerY};
  double d = curve_distance(X, Y, stem_curve);
  const double half = 0.035;
  if (d < half) {
    *s = {kGrass, 0.25 + 0.6 * std::cos(d / half * kPi / 2)};
    return true;
  }
  // Two leaves: pointed ellipses along the stem, a dark midrib down each.
  struct Leaf {
    double x, y, angle, length, width;
  } leaves[] = {{2.86, 2.5, -0.5, 0.42, 0.11}, {2.7, 2.15, 3.6, 0.36, 0.09}};
  for (const Leaf& l : leaves) {
    double ca = std::cos(l.angle), sa = std::sin(l.angle);
    double a = (X - l.x) * ca + (Y - l.y) * sa, b = -(X - l.x) * sa + (Y - l.y) * ca;
    if (a < 0 || a > l.length) continue;
    double u = a / l.length;
    double w = l.width * std::sin(kPi * u) * (1.0 - 0.3 * u);
    if (std::fabs(b) > w) continue;
    if (std::fabs(b) < 0.008) {
      *s = {kGrass, 0.12};
      return true;
    }
    *s = {kGrass, 0.45 + 0.45 * (b / w) * (b > 0 ? 0.5 : 1.0) + 0.15 * u};
    if (std::fabs(b) > w - 0.012) s->t = 0.1;  // the leaf's edge
    return true;
  }
  return false;
}

bool flower(double X, double Y, Sample* s) {
  double dx = (X - kFlowerX), dy = (Y - kFlowerY) / 0.8;  // seen a little from the side
  double r = std::hypot(dx, dy);
  const double centre = 0.17;
  if (r < centre) {
    // Seeds on a golden-angle spiral, dark dots on a disc shaded gold to brown.
    double t = 0.95 - 0.6 * r / centre;
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int k = 1; k < 90; ++k) {
      double sr = centre * 0.95 * std::sqrt(k / 90.0), sa = k * golden;
      if (std::hypot(dx - sr * std::cos(sa), dy - sr * std::sin(sa)) < 0.0085) {
        t = 0.08;
        break;
      }
    }
    if (r > centre - 0.012) t = 0.02;  // a hard rim
    *s = {kCentre, t};
    return true;
  }
  // Twelve petals, each a pointed ellipse from the centre, shaded from deep to pale.
  const int petals = 12;
  double angle = std::atan2(dy, dx);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = pass; k < petals; k += 2) {  // the odd petals lie in front of the even ones
      double pa = (k + 0.5 * pass) * 2 * kPi / petals + 0.2;
      double a = dx * std::cos(pa) + dy * std::sin(pa), b = -dx * std::sin(pa) + dy * std::cos(pa);
      const double length = 0.62;
      if (a < 0.05 || a > length) continue;
      double u = a / length;
      double w = 0.13 * std::pow(std::sin(kPi * u), 0.7);
      if (std::fabs(b) > w) continue;
      (void)angle;
      double t = 0.15 + 0.8 * u - 0.25 * sq(b / w);
      if (std::fabs(b) > w - 0.011 || a > length - 0.011) t = 0.0;  // the outline
      if (std::fabs(b) < 0.004 && u < 0.7) t -= 0.12;               // a crease
      *s = {kPetal, clamp01(t)};
      return true;
    }
  }
  return false;
}

constexpr double kBodyX = 2.0, kBodyY = 0.97, kTilt = -0.3;

// One wing in the butterfly's own frame (a across, b along the body, root at the origin):
// an ellipse with a black border, white spots in the border, dark veins from the root.
bool wing(double a, double b, double cx, double cy, double rx, double ry, double angle, bool hind,
          Sample* s) {
  double ca = std::cos(angle), sa = std::sin(angle);
  double u = ((a - cx) * ca + (b - cy) * sa) / rx, v = (-(a - cx) * sa + (b - cy) * ca) / ry;
  double e = std::hypot(u, v);
  if (e > 1.0) return false;
  double root = std::hypot(a, b);
  double border = 1.0 - e;
  if (border < 0.14) {
    // Spots along the border at fixed angles.
    double phi = std::atan2(v, u);
    int spot = int(std::floor(phi / (2 * kPi) * 14.0 + 14.0));
    double spot_phi = (spot + 0.5) / 14.0 * 2 * kPi;
    double sx = 0.93 * std::cos(spot_phi), sy = 0.93 * std::sin(spot_phi);
    bool white = std::hypot((u - sx) * rx, (v - sy) * ry) < 0.028 && (spot % 2 == 0);
    *s = {kGrey, white ? 0.97 : 0.04};
    return true;
  }
  // Veins: thin dark rays from the root.
  double ray = std::atan2(b, a);
  for (int k = 0; k < 6; ++k) {
    double va = (hind ? 0.9 : -1.3) + k * (hind ? 0.28 : 0.3);
    double off = root * std::sin(ray - va);
    if (std::fabs(off) < 0.0075 && std::cos(ray - va) > 0) {
      *s = {kGrey, 0.08};
      return true;
    }
  }
  if (hind) {
    // An eye spot: black ring, white pupil.
    double d = std::hypot(a - (cx + 0.05), b - (cy + 0.02));
    if (d < 0.075) {
      *s = {kGrey, d < 0.03 ? 0.98 : d < 0.055 ? 0.03 : 0.55};
      return true;
    }
  }
  *s = {kWing, clamp01(0.1 + 1.1 * root / (rx + std::hypot(cx, cy)))};
  return true;
}

bool butterfly(double X, double Y, Sample* s) {
  double ct = std::cos(kTilt), st = std::sin(kTilt);
  double a = (X - kBodyX) * ct + (Y - kBodyY) * st;   // across the body
  double b = -(X - kBodyX) * st + (Y - kBodyY) * ct;  // along the body, + towards the tail
  // Body: a long ellipse with rings; head; antennae with clubs.
  double body = sq(a / 0.045) + sq((b - 0.05) / 0.3);
  if (body < 1.0) {
    double ring = std::fmod(b + 1.0, 0.06) < 0.012 ? 0.0 : 0.25;
    *s = {kGrey, ring + 0.2 * (1.0 - std::fabs(a) / 0.045)};
    return true;
  }
  if (std::hypot(a, b + 0.29) < 0.06) {
    *s = {kGrey, 0.15 + (std::hypot(a + 0.02, b + 0.31) < 0.015 ? 0.7 : 0.0)};
    return true;
  }
  for (int side : {-1, 1}) {
    const double antenna[6] = {side * 0.02, -0.33, side * 0.12, -0.55, side * 0.26, -0.66};
    if (curve_distance(a, b, antenna) < 0.0065 || std::hypot(a - antenna[4], b - antenna[5]) < 0.022) {
      *s = {kGrey, 0.05};
      return true;
    }
  }
  double m = std::fabs(a);  // the wings are mirror images
  if (wing(m, b, 0.42, -0.2, 0.5, 0.3, -0.45, false, s)) return true;
  if (wing(m, b, 0.3, 0.2, 0.34, 0.24, 0.55, true, s)) return true;
  return false;
}

Sample scene(double X, double Y) {
  Sample s;
  if (butterfly(X, Y, &s)) return s;
  if (flower(X, Y, &s)) return s;
  if (stem(X, Y, &s)) return s;
  return background(X, Y);
}

uint8_t palette_index(const Sample& s) {
  const Ramp& r = kRampTable[s.ramp];
  return uint8_t(r.base + int(std::lround(clamp01(s.t) * (r.count - 1))));
}

void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

std::vector<uint8_t> headers(uint32_t width, uint32_t height, uint16_t bits, uint32_t offset,
                             uint32_t image) {
  std::vector<uint8_t> b;
  put16(b, 0x4D42), put32(b, offset + image), put16(b, 0), put16(b, 0), put32(b, offset);
  put32(b, 40), put32(b, width), put32(b, height), put16(b, 1), put16(b, bits);
  put32(b, 0), put32(b, image), put32(b, 2835), put32(b, 2835), put32(b, bits == 8 ? 256 : 0),
      put32(b, 0);
  return b;
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

uint8_t channel(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

std::vector<uint8_t> draw_256(int width, int height) {
  std::vector<uint8_t> file = headers(width, height, 8, 54 + 1024, uint32_t(width * height));
  // The palette: entry 0 black, then every ramp; unused entries stay black.
  std::vector<Rgb> palette(256, Rgb{0, 0, 0});
  for (const Ramp& r : kRampTable)
    for (int i = 0; i < r.count; ++i) palette[r.base + i] = ramp_colour(r, double(i) / (r.count - 1));
  for (const Rgb& c : palette)
    file.push_back(channel(c.b)), file.push_back(channel(c.g)), file.push_back(channel(c.r)),
        file.push_back(0);
  for (int y = height - 1; y >= 0; --y)  // bottom row first; 320 is a multiple of 4
    for (int x = 0; x < width; ++x)
      file.push_back(palette_index(scene((x + 0.5) * 4.0 / width, (y + 0.5) * 3.0 / height)));
  return file;
}

std::vector<uint8_t> draw_rgb(int width, int height) {
  int row_bytes = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> file = headers(width, height, 24, 54, uint32_t(row_bytes * height));
  const int n = 4;  // n x n samples per pixel
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      Rgb sum{0, 0, 0};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          Sample s = scene((x + (i + 0.5) / n) * 4.0 / width, (y + (j + 0.5) / n) * 3.0 / height);
          Rgb c = ramp_colour(kRampTable[s.ramp], s.t);
          sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
      file.push_back(channel(sum.b / (n * n))), file.push_back(channel(sum.g / (n * n))),
          file.push_back(channel(sum.r / (n * n)));
    }
    for (int p = width * 3; p < row_bytes; ++p) file.push_back(0);
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  if (!write(dir + "/butrscrn.bmp", draw_256(320, 200)) || !write(dir + "/butr24.bmp", draw_rgb(160, 120))) {
    std::fprintf(stderr, "%s: cannot write to %s\n", argv[0], dir.c_str());
    return 1;
  }
  return 0;
}
