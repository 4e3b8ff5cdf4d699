#pragma once
// BT.601 levels of 24-bit RGB in 8-bit YUV, as the scaler converts
// standard-definition pictures: studio range (luma 16 … 235, chroma
// 16 … 240) or full range (0 … 255). Pure computation; any thread.
#include <array>

namespace kx {

struct TYuvLevels {
  int Y = 0, U = 0, V = 0;
};

// Rounded to nearest (integer arithmetic with 16-bit fractions).
TYuvLevels RgbToYuv(int r, int g, int b, bool fullRange);

// What red, green and blue of 0 … 255 (fractions allowed) add to luma and to
// the two chroma levels, without the offsets (16 or 0 for luma, 128 for chroma).
std::array<double, 3> YuvContribution(double r, double g, double b, bool fullRange);
// The offsets themselves: luma's, then the chroma's.
std::array<double, 3> YuvOffsets(bool fullRange);

// The way back: what luma, blue and red differences, offsets taken away,
// add to red, green and blue (rows), exact.
using TYuvToRgb = std::array<std::array<double, 3>, 3>;
TYuvToRgb YuvToRgbMatrix(bool fullRange);

}  // namespace kx
