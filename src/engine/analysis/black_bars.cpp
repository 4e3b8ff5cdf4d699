#include "engine/analysis/black_bars.h"

#include <algorithm>

namespace kx {
namespace {

// `count` luma samples `step` bytes apart from `first`.
bool IsBlackLine(const std::uint8_t* first, int count, int step) {
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    const int value = first[static_cast<std::ptrdiff_t>(i) * step];
    if (value > kBrightestBlack) return false;
    sum += value;
  }
  return sum <= kBlackMeanLuma * count;
}

int EvenUp(int pixels) { return pixels + (pixels & 1); }

}  // namespace

std::optional<BarMargins> PictureBars(const std::uint8_t* luma, int stride, int width, int height) {
  if (!luma || width <= 0 || height <= 0) return std::nullopt;
  const auto row = [&](int y) { return IsBlackLine(luma + static_cast<std::ptrdiff_t>(y) * stride, width, 1); };
  BarMargins bars;
  while (bars.top < height && row(bars.top)) ++bars.top;
  if (bars.top == height) return std::nullopt;
  while (row(height - 1 - bars.bottom)) ++bars.bottom;
  // Columns are judged within the rows between the bars, so the bars above
  // and below do not darken them.
  const int rows = height - bars.top - bars.bottom;
  const std::uint8_t* firstRow = luma + static_cast<std::ptrdiff_t>(bars.top) * stride;
  const auto column = [&](int x) { return IsBlackLine(firstRow + x, rows, stride); };
  while (bars.left < width && column(bars.left)) ++bars.left;
  if (bars.left == width) {  // a faint picture can leave every column dark: no side bars then
    bars.left = 0;
    return bars;
  }
  while (column(width - 1 - bars.right)) ++bars.right;  // stops at the first column that is not black
  return bars;
}

std::optional<BarMargins> SteadyBars(std::span<const BarMargins> pictures) {
  if (static_cast<int>(pictures.size()) < kLeastBarSamples) return std::nullopt;
  BarMargins bars = pictures.front();
  for (const BarMargins& picture : pictures) {
    bars.left = std::min(bars.left, picture.left);
    bars.top = std::min(bars.top, picture.top);
    bars.right = std::min(bars.right, picture.right);
    bars.bottom = std::min(bars.bottom, picture.bottom);
  }
  return BarMargins{EvenUp(bars.left), EvenUp(bars.top), EvenUp(bars.right), EvenUp(bars.bottom)};
}

}  // namespace kx
