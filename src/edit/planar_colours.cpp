/*
 * Applies the colour adjustment directly to YUV planes. The constructor precomputes the
 * conversions for both ranges as fixed-point integers and copies the curve into a plain array.
 * Apply walks the chroma samples, and each sample starts a Block. Block's Pixel turns one luma
 * value, with the block's chroma, into RGB, scales each channel's distance from grey by the
 * saturation, maps it through the curve and returns the new luma while summing the new RGB. Chroma
 * then derives the block's new U and V from those sums. Even 4:2:0 pictures take a row-pair loop,
 * which goes to the AVX-512 routine when the processor supports it.
 */
#include "edit/planar_colours.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "edit/yuv_levels.h"

namespace kx {
namespace {

// value × 2^bits, rounded to nearest: 0.5 with 16 bits gives 32768.
int Fixed(double value, int bits) { return static_cast<int>(std::lround(std::ldexp(value, bits))); }

TPlanarConversion ConversionOf(bool fullRange) {
  const TYuvToRgb toRgb = YuvToRgbMatrix(fullRange);
  const std::array<double, 3> offsets = YuvOffsets(fullRange);
  TPlanarConversion c;
  c.lumaOffset = static_cast<int>(offsets[0]);
  c.lumaScale = Fixed(toRgb[0][0], kRgbBits);  // the same for the three channels
  c.redOfV = Fixed(toRgb[0][2], kRgbBits);
  c.greenOfU = Fixed(toRgb[1][1], kRgbBits);
  c.greenOfV = Fixed(toRgb[1][2], kRgbBits);
  c.blueOfU = Fixed(toRgb[2][1], kRgbBits);
  // Each pass takes the YUV contribution of red, green or blue alone, which fills that channel's
  // entries of toY, toU and toV.
  for (int channel = 0; channel < 3; ++channel) {
    const std::array<double, 3> unit = YuvContribution(channel == 0, channel == 1, channel == 2, fullRange);
    c.toY[channel] = Fixed(unit[0], kYuvBits);
    c.toU[channel] = Fixed(unit[1], kYuvBits);
    c.toV[channel] = Fixed(unit[2], kYuvBits);
  }
  // The luma offset plus half a level, as a 16-bit fraction; it is added before the shift so the
  // new luma rounds to nearest.
  c.lumaBias = Fixed(offsets[0] + 0.5, kYuvBits);
  return c;
}

int Level(int value) { return std::clamp(value, 0, 255); }

// One block: its chroma's shares of red, green and blue, and the sums of its
// pixels' new levels. The conversion is copied into the block: stores
// through the pictures' byte pointers may alias anything in memory, and
// only values held in locals stay in registers.
struct Block {
  TPlanarConversion c;
  const TPlanarCurve& curve;
  int red, green, blue;
  int sumR = 0, sumG = 0, sumB = 0;

  // red, green and blue are fixed for the block, because all of its pixels share one U and V.
  Block(const TPlanarConversion& conversion, const TPlanarCurve& channelCurve, int u, int v)
      : c(conversion), curve(channelCurve), red(c.redOfV * (v - 128)),
        green(c.greenOfU * (u - 128) + c.greenOfV * (v - 128)), blue(c.blueOfU * (u - 128)) {}

  // With saturation 256 this gives level + 1, so base is grey - grey - 1 and base + Moved(r) is r
  // again: the two +1s cancel and neutral saturation leaves the channels unchanged.
  int Moved(int level) const { return ((level + 1) * curve.saturation) >> 8; }

  // A pixel's new luma, through RGB and the adjustment's curve.
  std::uint8_t Pixel(int luma) {
    // The rounding half is added to the luma share so that each channel's shift below rounds to
    // nearest.
    const int share = (luma - c.lumaOffset) * c.lumaScale + (1 << (kRgbBits - 1));
    const int r = Level((share + red) >> kRgbBits), g = Level((share + green) >> kRgbBits),
              b = Level((share + blue) >> kRgbBits);
    // Grey keeps its level, and each channel's distance from it is scaled by saturation / 256;
    // Level clamps the index before the curve lookup.
    const int grey = (r + g + b) / 3, base = grey - Moved(grey);
    const int newR = curve.levels[Level(base + Moved(r))], newG = curve.levels[Level(base + Moved(g))],
              newB = curve.levels[Level(base + Moved(b))];
    // The curve's output levels are summed because the block's new chroma is computed from them.
    sumR += newR;
    sumG += newG;
    sumB += newB;
    return static_cast<std::uint8_t>(Level((c.toY[0] * newR + c.toY[1] * newG + c.toY[2] * newB + c.lumaBias) >> kYuvBits));
  }

  // The mean chroma of the block's `count` pixels.
  std::pair<std::uint8_t, std::uint8_t> Chroma(int count) const {
    const auto mean = [&](const int (&to)[3]) {
      const std::int64_t sum = std::int64_t{to[0]} * sumR + std::int64_t{to[1]} * sumG + std::int64_t{to[2]} * sumB;
      const std::int64_t unit = std::int64_t{count} << kYuvBits;
      // Adding 256 units lifts the dividend above zero for means down to -256, so the division
      // rounds to nearest instead of truncating toward zero; the 256 is subtracted afterwards.
      // With count 4, unit is 262144.
      return static_cast<std::uint8_t>(Level(static_cast<int>(128 + (sum + unit / 2 + 256 * unit) / unit - 256)));
    };
    return {mean(c.toU), mean(c.toV)};
  }
};

}  // namespace

TPlanarColours::TPlanarColours(const TColorAdjustment& colours)
    : neutral_(colours.Neutral()), conversions_{ConversionOf(false), ConversionOf(true)} {
  const TChannelCurve curve = colours.Curve();
  curve_.saturation = curve.Saturation;
  std::copy(curve.Levels.begin(), curve.Levels.end(), curve_.levels);
}

void TPlanarColours::ApplyWholeBlocks420(TPlanarPicture& picture) const {
  // Function-local static, so the processor is checked once per process.
  static const bool bytePermutes = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                                   __builtin_cpu_supports("avx512vbmi");
  // FullRange indexes the pair: 0 selects studio range, 1 selects full range.
  const TPlanarConversion& c = conversions_[picture.FullRange];
  for (int cy = 0; cy < picture.Height / 2; ++cy) {
    // Chroma row cy covers luma rows 2cy and 2cy + 1.
    std::uint8_t* top = picture.Planes[0] + static_cast<std::ptrdiff_t>(picture.Strides[0]) * 2 * cy;
    std::uint8_t* bottom = top + picture.Strides[0];
    std::uint8_t* u = picture.Planes[1] + static_cast<std::ptrdiff_t>(picture.Strides[1]) * cy;
    std::uint8_t* v = picture.Planes[2] + static_cast<std::ptrdiff_t>(picture.Strides[2]) * cy;
    const int blocks = picture.Width / 2;
    if (bytePermutes) {
      // The vector routine takes the whole row pair, with any number of blocks; a final group of
      // fewer than sixteen is masked.
      ApplyBlocks420Avx512(c, curve_, top, bottom, u, v, blocks);
      continue;
    }
    for (int cx = 0; cx < blocks; ++cx) {
      Block block(c, curve_, u[cx], v[cx]);
      // The four pixels go through one Block, accumulating its sums before Chroma(4) averages
      // them.
      const std::uint8_t a = block.Pixel(top[2 * cx]), b = block.Pixel(top[2 * cx + 1]);
      const std::uint8_t d = block.Pixel(bottom[2 * cx]), e = block.Pixel(bottom[2 * cx + 1]);
      top[2 * cx] = a;
      top[2 * cx + 1] = b;
      bottom[2 * cx] = d;
      bottom[2 * cx + 1] = e;
      std::tie(u[cx], v[cx]) = block.Chroma(4);
    }
  }
}

void TPlanarColours::Apply(TPlanarPicture& picture) const {
  if (neutral_) return;
  // 4:2:0 pictures with an odd width or height, and all other subsamplings, take the general loop
  // below.
  if (picture.ChromaShiftX == 1 && picture.ChromaShiftY == 1 && picture.Width % 2 == 0 && picture.Height % 2 == 0)
    return ApplyWholeBlocks420(picture);
  const TPlanarConversion& c = conversions_[picture.FullRange];
  const int shiftX = picture.ChromaShiftX, shiftY = picture.ChromaShiftY;
  for (int cy = 0; cy < picture.ChromaHeight(); ++cy) {
    std::uint8_t* u = picture.Planes[1] + static_cast<std::ptrdiff_t>(picture.Strides[1]) * cy;
    std::uint8_t* v = picture.Planes[2] + static_cast<std::ptrdiff_t>(picture.Strides[2]) * cy;
    // The end row and end column are clipped to the picture, so an edge sample of an odd-sized
    // picture covers fewer pixels. Example: width 7 with shiftX 1 gives chroma column 3 only luma
    // column 6.
    const int firstRow = cy << shiftY, endRow = std::min(picture.Height, (cy + 1) << shiftY);
    for (int cx = 0; cx < picture.ChromaWidth(); ++cx) {
      const int firstColumn = cx << shiftX, endColumn = std::min(picture.Width, (cx + 1) << shiftX);
      Block block(c, curve_, u[cx], v[cx]);
      for (int y = firstRow; y < endRow; ++y) {
        std::uint8_t* luma = picture.Planes[0] + static_cast<std::ptrdiff_t>(picture.Strides[0]) * y;
        for (int x = firstColumn; x < endColumn; ++x) luma[x] = block.Pixel(luma[x]);
      }
      // The mean divides by the number of pixels actually covered, not by the full block size.
      std::tie(u[cx], v[cx]) = block.Chroma((endColumn - firstColumn) * (endRow - firstRow));
    }
  }
}

}  // namespace kx
