// Black bars of single pictures and of a title's samples, on luma planes
// drawn here: a picture area of some brightness inside bars of coded black.
#include "engine/analysis/black_bars.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// A kWidth × kHeight plane: black (16, with a little coding noise) outside
// `bars`, `inside` within them.
std::vector<std::uint8_t> Plane(BarMargins bars, std::uint8_t inside) {
  std::vector<std::uint8_t> plane(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool picture = x >= bars.left && x < kWidth - bars.right && y >= bars.top && y < kHeight - bars.bottom;
      plane[y * kWidth + x] = picture ? inside : static_cast<std::uint8_t>(16 + (x + y) % 5);
    }
  return plane;
}

TEST(PictureBars, CountsTheBlackLinesAtEachEdge) {
  struct Case {
    const char* name;
    BarMargins bars;
    std::uint8_t inside;
    std::optional<BarMargins> found;
  };
  const Case cases[] = {
      {"letterbox with odd side bars", {3, 9, 5, 11}, 120, BarMargins{3, 9, 5, 11}},
      {"no bars", {0, 0, 0, 0}, 120, BarMargins{}},
      {"pillarbox", {8, 0, 8, 0}, 200, BarMargins{8, 0, 8, 0}},
      // A dim scene is still a picture: its rows are above the black mean.
      {"dim picture", {0, 6, 0, 6}, 30, BarMargins{0, 6, 0, 6}},
      // A fade to black says nothing of the bars.
      {"all black", {0, 0, 0, 0}, 16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> plane = Plane(c.bars, c.inside);
    EXPECT_EQ(PictureBars(plane.data(), kWidth, kWidth, kHeight), c.found);
  }
}

TEST(PictureBars, ReadsPlanesWithPaddedRows) {
  const std::vector<std::uint8_t> tight = Plane({2, 4, 6, 8}, 90);
  const int stride = kWidth + 32;
  std::vector<std::uint8_t> padded(stride * kHeight, 255);  // bright padding must not count
  for (int y = 0; y < kHeight; ++y) std::copy_n(&tight[y * kWidth], kWidth, &padded[y * stride]);
  EXPECT_EQ(PictureBars(padded.data(), stride, kWidth, kHeight), (BarMargins{2, 4, 6, 8}));
}

TEST(PictureBars, OneBrightDotInABarMakesItPicture) {
  std::vector<std::uint8_t> plane = Plane({0, 10, 0, 10}, 120);
  plane[5 * kWidth + 30] = 200;  // row 5 of the top bar
  EXPECT_EQ(PictureBars(plane.data(), kWidth, kWidth, kHeight), (BarMargins{0, 5, 0, 10}));
}

TEST(SteadyBars, TakesTheNarrowestBarOfEveryEdgeRoundedUpToEven) {
  struct Case {
    const char* name;
    std::vector<BarMargins> pictures;
    std::optional<BarMargins> bars;
  };
  const std::vector<BarMargins> six(kLeastBarSamples, BarMargins{9, 71, 7, 73});
  std::vector<BarMargins> darkScene = six;
  darkScene[2] = {40, 200, 40, 190};  // a dark scene seems to have wide bars
  std::vector<BarMargins> shifting = six;
  shifting[4] = {9, 60, 7, 73};  // one picture reaches into the top bar
  const Case cases[] = {
      {"steady odd bars", six, BarMargins{10, 72, 8, 74}},
      {"a dark scene does not widen them", darkScene, BarMargins{10, 72, 8, 74}},
      {"a bar must be in every picture", shifting, BarMargins{10, 60, 8, 74}},
      {"too few pictures", std::vector<BarMargins>(kLeastBarSamples - 1, BarMargins{9, 71, 7, 73}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SteadyBars(c.pictures), c.bars);
  }
}

}  // namespace
}  // namespace kx
