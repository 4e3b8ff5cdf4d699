// The colour adjustment and the overlays on planar YUV pictures against the
// 24-bit routines they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "edit/colour_adjustment.h"
#include "edit/planar_colours.h"
#include "edit/planar_overlay.h"
#include "edit/yuv_levels.h"

namespace kx {
namespace {

// A 4:2:0 picture (or other subsampling) in plain vectors.
struct Picture {
  std::vector<std::uint8_t> planes[3];
  TPlanarPicture view;

  Picture(int width, int height, int shiftX = 1, int shiftY = 1, bool fullRange = false) {
    view.Width = width;
    view.Height = height;
    view.ChromaShiftX = shiftX;
    view.ChromaShiftY = shiftY;
    view.FullRange = fullRange;
    for (int p = 0; p < 3; ++p) {
      const int w = p == 0 ? width : view.ChromaWidth(), h = p == 0 ? height : view.ChromaHeight();
      planes[p].assign(static_cast<std::size_t>(w) * h, p == 0 ? 16 : 128);
      view.Planes[p] = planes[p].data();
      view.Strides[p] = w;
    }
  }
  std::uint8_t& At(int plane, int x, int y) { return planes[plane][static_cast<std::size_t>(y) * view.Strides[plane] + x]; }
};

TEST(YuvLevelsTest, StudioAndFullRangeCorners) {
  struct Case {
    bool fullRange;
    int r, g, b;
    TYuvLevels yuv;
  };
  for (const Case& c : {Case{false, 0, 0, 0, {16, 128, 128}}, Case{false, 255, 255, 255, {235, 128, 128}},
                        Case{false, 255, 0, 0, {81, 90, 240}}, Case{false, 0, 255, 0, {145, 54, 34}},
                        Case{true, 0, 0, 0, {0, 128, 128}}, Case{true, 255, 255, 255, {255, 128, 128}},
                        Case{true, 255, 0, 0, {76, 85, 255}}}) {
    const TYuvLevels yuv = RgbToYuv(c.r, c.g, c.b, c.fullRange);
    EXPECT_EQ(yuv.Y, c.yuv.Y) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(yuv.U, c.yuv.U) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(yuv.V, c.yuv.V) << c.r << "," << c.g << "," << c.b;
  }
}

struct Settings {
  int brightness, contrast, saturation, exposure;
};

// The 24-bit picture the exact formulas make of a 4:2:0 picture whose every
// block has the chroma pair u, v. A level within 1/10 000 of a rounding
// tie may go either way (fixed-point arithmetic lands on either side): with
// `otherSide` such levels take the other one.
TBitmap ExactRgbOf(const Picture& picture, int u, int v, bool otherSide) {
  const bool fullRange = picture.view.FullRange;
  const TYuvToRgb toRgb = YuvToRgbMatrix(fullRange);
  const std::array<double, 3> offsets = YuvOffsets(fullRange);
  TBitmap rgb;
  rgb.Resize(picture.view.Width, picture.view.Height);
  for (int y = 0; y < rgb.Height; ++y)
    for (int x = 0; x < rgb.Width; ++x) {
      const double yuv[3] = {picture.planes[0][static_cast<std::size_t>(y) * rgb.Width + x] - offsets[0], u - offsets[1],
                             v - offsets[2]};
      for (int channel = 0; channel < 3; ++channel) {
        const double level = toRgb[channel][0] * yuv[0] + toRgb[channel][1] * yuv[1] + toRgb[channel][2] * yuv[2];
        long rounded = std::lround(level);
        if (otherSide && std::abs(std::abs(level - std::floor(level)) - 0.5) < 1e-4)
          rounded = level < rounded ? rounded - 1 : rounded + 1;
        rgb.Row(y)[3 * x + 2 - channel] = static_cast<std::uint8_t>(std::clamp<long>(rounded, 0, 255));
      }
    }
  return rgb;
}

// Over a grid of chroma pairs, a 270 x 2 picture of every luma level in
// shuffled blocks (where the processor has the vector pass, eight steps of
// sixteen blocks and a part step of seven): each luma must be the 24-bit
// routine's on the picture the exact formulas give, and each chroma sample the mean of its block's,
// within 1, at any kink of the tables (steep contrast included).
TEST(PlanarColoursTest, MatchTheRgbFormulasOverAGrid) {
  constexpr int kWidth = 270;
  std::vector<int> lumas(2 * kWidth);
  std::mt19937 random(5);
  for (int i = 0; i < 2 * kWidth; ++i) lumas[i] = i % 256;
  std::shuffle(lumas.begin(), lumas.end(), random);
  for (const Settings s : {Settings{300, 20, 320, 40}, Settings{255, 0, 255, 0}, Settings{512, 0, 256, 0},
                           Settings{256, 99, 256, 0}, Settings{256, -50, 0, -100}, Settings{128, 100, 512, 512},
                           Settings{256, 0, 256, -255}, Settings{0, 60, 400, 0}})
    for (const bool fullRange : {false, true}) {
      SCOPED_TRACE(testing::Message() << s.brightness << "," << s.contrast << "," << s.saturation << ","
                                      << s.exposure << (fullRange ? " full range" : " studio range"));
      const TColorAdjustment colours(s.brightness, s.contrast, s.saturation, s.exposure);
      const TPlanarColours planar(colours);
      int failures = 0;
      for (int u = 0; u < 256 && failures < 5; u += 15)
        for (int v = 0; v < 256; v += 15) {
          Picture picture(kWidth, 2, 1, 1, fullRange);
          for (int i = 0; i < 2 * kWidth; ++i) picture.planes[0][i] = static_cast<std::uint8_t>(lumas[i]);
          std::fill(picture.planes[1].begin(), picture.planes[1].end(), static_cast<std::uint8_t>(u));
          std::fill(picture.planes[2].begin(), picture.planes[2].end(), static_cast<std::uint8_t>(v));
          TBitmap rgb[2] = {ExactRgbOf(picture, u, v, false), ExactRgbOf(picture, u, v, true)};
          for (TBitmap& side : rgb) colours.Apply(side);
          const Picture before = picture;
          planar.Apply(picture.view);
          if (colours.Neutral()) {  // the dialog's neutral values leave pictures as they are
            for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.planes[p], before.planes[p]);
            continue;
          }
          for (int cx = 0; cx < kWidth / 2; ++cx) {
            int sumU[2] = {}, sumV[2] = {};
            for (int i = 0; i < 4; ++i) {
              const int x = 2 * cx + i % 2, y = i / 2;
              TYuvLevels want[2];
              for (int side = 0; side < 2; ++side) {
                const std::uint8_t* pixel = rgb[side].Row(y) + 3 * x;
                want[side] = RgbToYuv(pixel[2], pixel[1], pixel[0], fullRange);
                sumU[side] += want[side].U;
                sumV[side] += want[side].V;
              }
              const int got = picture.At(0, x, y);
              if (std::abs(got - want[0].Y) > 1 && std::abs(got - want[1].Y) > 1 && ++failures <= 5)
                ADD_FAILURE() << "luma " << lumas[y * kWidth + x] << " with " << u << "," << v << ": " << got << " for " << want[0].Y;
            }
            const int gotU = picture.At(1, cx, 0), gotV = picture.At(2, cx, 0);
            const auto near = [&](int side) { return std::abs(gotU * 4 - sumU[side]) <= 6 && std::abs(gotV * 4 - sumV[side]) <= 6; };
            if (!near(0) && !near(1) && ++failures <= 5)
              ADD_FAILURE() << "chroma at " << cx << " of " << u << "," << v << ": " << gotU << "," << gotV << " for "
                            << sumU[0] / 4.0 << "," << sumV[0] / 4.0;
          }
        }
    }
}

// What the whole-block pass makes of a grey pixel of luma `level`.
int LumaOf(const TColorAdjustment& colours, int level) {
  const TPlanarColours planar(colours);
  Picture picture(2, 2);
  for (auto& luma : picture.planes[0]) luma = static_cast<std::uint8_t>(level);
  planar.Apply(picture.view);
  return picture.planes[0][0];
}

// Odd sizes: the last column and row of blocks are part-blocks, and the
// subsamplings other than 4:2:0 take their own blocks; 4:2:0 of even size
// takes the whole-block pass.
TEST(PlanarColoursTest, PartBlocksAndOtherSubsamplings) {
  const TColorAdjustment colours(384, 0, 256, 0);  // levels times 1.5
  struct Case {
    int width, height, shiftX, shiftY;
  };
  for (const Case c : {Case{7, 5, 1, 1}, Case{8, 6, 1, 1}, Case{7, 5, 1, 0}, Case{7, 5, 0, 0}, Case{7, 5, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", shifts " << c.shiftX << "," << c.shiftY);
    TPlanarColours planar(colours);
    Picture picture(c.width, c.height, c.shiftX, c.shiftY);
    const auto luma = [](int x, int y) { return 60 + 10 * x + y; };
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) picture.At(0, x, y) = static_cast<std::uint8_t>(luma(x, y));
    planar.Apply(picture.view);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(picture.At(0, x, y), LumaOf(colours, luma(x, y))) << x << "," << y;
    for (int p = 1; p < 3; ++p)
      for (std::uint8_t level : picture.planes[p]) EXPECT_NEAR(level, 128, 1);
  }
}

// A solid overlay's rectangle on a grey picture, with its edges on a chroma
// sample's site and between two.
struct SitingCase {
  const char* name;
  bool cositedX, cositedY;
  int left, top;                     // the overlay's corner, luma samples
  std::vector<double> coveredX, coveredY;  // share of chroma columns / rows 0 … 5 the overlay covers
};
void PrintTo(const SitingCase& c, std::ostream* os) { *os << c.name; }

class PlanarOverlaySitingTest : public testing::TestWithParam<SitingCase> {};

TEST_P(PlanarOverlaySitingTest, ChromaFollowsTheLuma) {
  const SitingCase& c = GetParam();
  Picture picture(12, 12);
  picture.view.ChromaCositedX = c.cositedX;
  picture.view.ChromaCositedY = c.cositedY;
  for (auto& level : picture.planes[0]) level = 126;
  TOverlay red{4, 4, {}};
  for (int i = 0; i < 16; ++i) red.Bgra.insert(red.Bgra.end(), {0, 0, 255, 255});
  const TPlanarOverlay overlay(red, c.left, c.top, 255, picture.view);
  overlay.BlendOnto(picture.view);
  const double mix = 255 / 256.0;
  const std::array<double, 3> redYuv = YuvContribution(255, 0, 0, false);
  const struct {
    double Y, U, V;
  } redLevels = {16 + redYuv[0], 128 + redYuv[1], 128 + redYuv[2]};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= c.left && x < c.left + 4 && y >= c.top && y < c.top + 4;
      EXPECT_NEAR(picture.At(0, x, y), inside ? 126 + mix * (redLevels.Y - 126) : 126, 0.51) << x << "," << y;
    }
  for (int cy = 0; cy < 6; ++cy)
    for (int cx = 0; cx < 6; ++cx) {
      const double share = mix * c.coveredX[cx] * c.coveredY[cy];
      EXPECT_NEAR(picture.At(2, cx, cy), 128 + share * (redLevels.V - 128), 0.51) << cx << "," << cy;
      EXPECT_NEAR(picture.At(1, cx, cy), 128 + share * (redLevels.U - 128), 0.51) << cx << "," << cy;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanarOverlaySitingTest,
    testing::Values(
        // MPEG-2: on even columns, between rows. Columns 4 … 7: the samples at
        // 4 and 6 see it whole, 2 (taps 3 4 5) three quarters, 8 (7 8 9) a quarter.
        SitingCase{"left_sited_even", true, false, 4, 4, {0, 0, 0.75, 1, 0.25, 0}, {0, 0, 1, 1, 0, 0}},
        SitingCase{"left_sited_odd", true, false, 5, 5, {0, 0, 0.25, 1, 0.75, 0}, {0, 0, 0.5, 1, 0.5, 0}},
        SitingCase{"centred", false, false, 5, 4, {0, 0, 0.5, 1, 0.5, 0}, {0, 0, 1, 1, 0, 0}},
        SitingCase{"top_left", true, true, 4, 4, {0, 0, 0.75, 1, 0.25, 0}, {0, 0, 0.75, 1, 0.25, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The planar blend is BlendBitmap's carried into YUV: a half-covering,
// half-transparent overlay on a 4:4:4 picture gives the BGR result's levels,
// at every pixel of a row long enough for the vector loop and its tail.
TEST(PlanarOverlayTest, BlendsAsTheBgrRoutine) {
  constexpr int kWidth = 37;
  const int levels[][3] = {{0, 0, 0}, {255, 255, 255}, {40, 200, 90}, {250, 10, 128}};
  for (const auto& frameRgb : levels)
    for (const auto& overRgb : levels)
      for (const int coverage : {0, 1, 128, 255})
        for (const int alpha : {0, 1, 100, 255}) {
          TOverlay overlay{kWidth, 1, {}};
          for (int x = 0; x < kWidth; ++x) {
            for (int c = 2; c >= 0; --c) overlay.Bgra.push_back(static_cast<std::uint8_t>(overRgb[c] * coverage / 255));
            overlay.Bgra.push_back(static_cast<std::uint8_t>(coverage));
          }
          TBitmap frame;
          frame.Resize(1, 1);
          for (int c = 0; c < 3; ++c) frame.Pixels[c] = static_cast<std::uint8_t>(frameRgb[2 - c]);
          BlendBitmap(frame, overlay, 0, 0, alpha);
          const TYuvLevels want = RgbToYuv(frame.Pixels[2], frame.Pixels[1], frame.Pixels[0], true);

          Picture picture(kWidth, 1, 0, 0, true);
          const TYuvLevels start = RgbToYuv(frameRgb[0], frameRgb[1], frameRgb[2], true);
          std::fill(picture.planes[0].begin(), picture.planes[0].end(), static_cast<std::uint8_t>(start.Y));
          std::fill(picture.planes[1].begin(), picture.planes[1].end(), static_cast<std::uint8_t>(start.U));
          std::fill(picture.planes[2].begin(), picture.planes[2].end(), static_cast<std::uint8_t>(start.V));
          TPlanarOverlay(overlay, 0, 0, alpha, picture.view).BlendOnto(picture.view);
          SCOPED_TRACE(testing::Message() << "coverage " << coverage << ", alpha " << alpha);
          for (int x = 0; x < kWidth; ++x) {
            EXPECT_NEAR(picture.At(0, x, 0), want.Y, 1) << x;
            EXPECT_NEAR(picture.At(1, x, 0), want.U, 1) << x;
            EXPECT_NEAR(picture.At(2, x, 0), want.V, 1) << x;
            if (coverage == 0 || alpha == 0) EXPECT_EQ(picture.At(0, x, 0), start.Y) << "left untouched at " << x;
          }
        }
}

// Overlays reaching past any edge are cut there; one wholly outside changes nothing.
TEST(PlanarOverlayTest, CutAtEveryEdge) {
  TOverlay white{6, 6, std::vector<std::uint8_t>(6 * 6 * 4, 255)};
  for (const auto& [x, y] : {std::pair{-3, -3}, {7, 7}, {-3, 7}, {-100, 0}, {10, 10}, {0, 1 << 30}}) {
    Picture picture(10, 10);
    TPlanarOverlay(white, x, y, 255, picture.view).BlendOnto(picture.view);
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 10; ++col) {
        const bool inside = col >= x && col < x + 6 && row >= y && row < y + 6;
        EXPECT_EQ(picture.At(0, col, row) > 16, inside) << x << "," << y << " at " << col << "," << row;
      }
  }
}

}  // namespace
}  // namespace kx
