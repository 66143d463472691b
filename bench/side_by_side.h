// What the side-by-side benchmark's two units share: the timing, the report line, and the
// 256-colour demo passes, which live in a unit of their own (their primitives are declared
// again by the true-colour headers).
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "lib/picture_record.h"
#include "pc/machine.h"

namespace side_by_side {

using Clock = std::chrono::steady_clock;

// The median over `samples` samples of the time of one call of f, in microseconds; each
// sample repeats f often enough to last about 200 microseconds.
template <class F>
inline double Median(F&& f, int samples = 21) {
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

inline pc::MachineOptions Headless() {
  pc::MachineOptions o;
  o.display = pc::DisplayKind::none;
  return o;
}

inline void Ratio(const char* what, double us, const char* to, double base) {
  std::printf("%-44s %9.2f us  %6.2f x %s\n", what, us, us / base, to);
}

// The 256-colour demo's copy of a 320 x 200 canvas to the screen.
void ShowPicture320(const Picture& P);

// One pass of palshapes1 and of palshapes2 in mode "a" and "b", each in a machine of its own.
void PalettePasses(double copy64000, double box320);

}  // namespace side_by_side
