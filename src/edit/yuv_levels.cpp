/*
 * Converts RGB to BT.601 YUV levels with one of two matrices, studio or full range, picked by a
 * flag. RgbToYuv works in 16-bit fixed point; YuvContribution and YuvOffsets give the same matrix
 * in doubles, apart from its offsets; YuvToRgbMatrix inverts it by cofactors.
 */
#include "edit/yuv_levels.h"

#include <algorithm>

namespace kx {
namespace {

constexpr int kFractionBits = 16;
// Half a unit, added before the shift so that levels round to nearest.
constexpr int kHalf = 1 << (kFractionBits - 1);

constexpr int Fixed(double coefficient) {
  const double scaled = coefficient * (1 << kFractionBits);
  // Rounds half away from zero; 0.299 becomes 19595.
  return static_cast<int>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

// Rows: luma, blue difference, red difference; columns: red, green, blue.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kStudioToYuv = {{{65.481 / 255, 128.553 / 255, 24.966 / 255},
                                  {-37.797 / 255, -74.203 / 255, 112.0 / 255},
                                  {112.0 / 255, -93.786 / 255, -18.214 / 255}}};
constexpr Matrix kFullToYuv = {{{0.299, 0.587, 0.114}, {-0.168736, -0.331264, 0.5}, {0.5, -0.418688, -0.081312}}};

const Matrix& ToYuv(bool fullRange) { return fullRange ? kFullToYuv : kStudioToYuv; }

// The clamp keeps out-of-range colours within 0 … 255.
int Level(int fixed) { return std::clamp((fixed + kHalf) >> kFractionBits, 0, 255); }

}  // namespace

TYuvLevels RgbToYuv(int r, int g, int b, bool fullRange) {
  const Matrix& m = ToYuv(fullRange);
  const auto level = [&](int row, int offset) {
    // The offset is shifted into the same scale. Full-range white: luma coefficients 19595 + 38470
    // + 7471 = 65536, times 255, gives exactly 255.
    return Level((offset << kFractionBits) + Fixed(m[row][0]) * r + Fixed(m[row][1]) * g + Fixed(m[row][2]) * b);
  };
  return {level(0, fullRange ? 0 : 16), level(1, 128), level(2, 128)};
}

std::array<double, 3> YuvContribution(double r, double g, double b, bool fullRange) {
  const Matrix& m = ToYuv(fullRange);
  std::array<double, 3> out{};
  for (int row = 0; row < 3; ++row) out[row] = m[row][0] * r + m[row][1] * g + m[row][2] * b;
  return out;
}

std::array<double, 3> YuvOffsets(bool fullRange) { return {fullRange ? 0.0 : 16.0, 128.0, 128.0}; }

TYuvToRgb YuvToRgbMatrix(bool fullRange) {
  const Matrix& m = ToYuv(fullRange);
  const auto minor = [&](int row, int col) {
    // The two rows and two columns other than `row` and `col`, in order.
    const int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2, c0 = col == 0 ? 1 : 0, c1 = col == 2 ? 1 : 2;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
  };
  const double determinant = m[0][0] * minor(0, 0) - m[0][1] * minor(0, 1) + m[0][2] * minor(0, 2);
  TYuvToRgb inverse{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) inverse[row][col] = ((row + col) % 2 ? -1 : 1) * minor(col, row) / determinant;
  return inverse;
}

}  // namespace kx
