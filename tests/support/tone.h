// The frequency of a recorded tone, found independently of how it was made.
#pragma once
#include <cstdint>
#include <vector>

namespace testing_support {

// The mean period between the first and last rising crossings of zero, as a frequency in
// Hz at `rate` samples a second; 0 with fewer than two crossings.
inline double tone_frequency(const std::vector<int16_t>& s, uint32_t rate) {
  long first = -1, last = -1, n = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (first < 0) first = long(i);
      last = long(i), ++n;
    }
  if (n < 2) return 0;
  return double(n - 1) * rate / double(last - first);
}

}  // namespace testing_support
