#include "converter/brightness_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "util/dac.h"

namespace converter {

uint8_t dac_exact(int value) {
  return util::dac_to_8bit(uint8_t(std::clamp(value, 0, 255) >> 2));
}

std::array<uint8_t, 768> brightness_palette(const std::vector<uint8_t>& colours,
                                            const std::vector<uint64_t>& weights,
                                            std::vector<int>* slot) {
  const int n = int(colours.size() / 3);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto key = [&](int j) {
    const uint8_t* c = &colours[3 * j];
    return std::array<int, 4>{luma(c), c[0], c[1], c[2]};
  };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });

  // Least sum of weight x (index - brightness)^2 over increasing indices: cost[k][s] is the
  // best for the first k + 1 colours in order with the last at index s.
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::array<double, 256>> cost(n);
  std::vector<std::array<int, 256>> from(n);
  for (int k = 0; k < n; ++k) {
    int j = order[k];
    double y = luma(&colours[3 * j]) / 1000.0, w = double(std::max<uint64_t>(weights[j], 1));
    double best = inf;
    int best_at = -1;
    for (int s = 0; s < 256; ++s) {
      if (k > 0 && s > 0 && cost[k - 1][s - 1] < best) best = cost[k - 1][s - 1], best_at = s - 1;
      bool room = s >= k && 255 - s >= n - 1 - k;
      double before = k == 0 ? 0 : best;
      cost[k][s] = room && before < inf ? before + w * (s - y) * (s - y) : inf;
      from[k][s] = best_at;
    }
  }
  slot->assign(n, 0);
  if (n > 0) {
    int s = int(std::min_element(cost[n - 1].begin(), cost[n - 1].end()) - cost[n - 1].begin());
    for (int k = n - 1; k >= 0; --k) (*slot)[order[k]] = s, s = from[k][s];
  }

  // Every index with its colour: the placed ones, black and white at the ends when free,
  // and between two of them colours on the line joining them, moved to the index's brightness.
  std::array<uint8_t, 768> palette{};
  std::vector<int> anchors;  // indices holding a colour, increasing
  std::array<bool, 256> placed{};
  for (int j = 0; j < n; ++j) {
    std::copy_n(&colours[3 * j], 3, &palette[3 * (*slot)[j]]);
    placed[(*slot)[j]] = true;
  }
  if (!placed[0]) placed[0] = true;  // black: palette starts zeroed
  if (!placed[255]) std::fill_n(&palette[765], 3, 255), placed[255] = true;
  for (int s = 0; s < 256; ++s)
    if (placed[s]) anchors.push_back(s);
  for (size_t a = 0; a + 1 < anchors.size(); ++a) {
    int lo = anchors[a], hi = anchors[a + 1];
    for (int s = lo + 1; s < hi; ++s) {
      double t = double(s - lo) / (hi - lo), c[3];
      for (int k = 0; k < 3; ++k) c[k] = palette[3 * lo + k] + t * (palette[3 * hi + k] - palette[3 * lo + k]);
      double y = (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000.0;
      for (int k = 0; k < 3; ++k) palette[3 * s + k] = dac_exact(int(std::lround(c[k] + s - y)));
    }
  }
  return palette;
}

}  // namespace converter
