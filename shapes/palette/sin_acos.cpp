#include "shapes/palette/sin_acos.h"

#include <cmath>

int32_t SIN_ACOS[1024];

void FillSinAcos() {
  for (int i = 0; i < 1024; ++i) {
    // i / 1024.0 in single precision; acos and sin in double; times the single-precision
    // constant 65536.0, which the multiplication widens to double.
    float cosine = float(i) / 1024.0f;
    double height = std::sin(std::acos(double(cosine)));
    SIN_ACOS[i] = int32_t(height * 65536.0f);
  }
}
