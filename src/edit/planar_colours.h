#pragma once
// A title's colour adjustment on planar YUV pictures, without a BGR copy.
// Each pixel goes to RGB by the BT.601 formulas (with its block's chroma),
// through the adjustment's channel curve and back; a block's chroma becomes
// the mean of its pixels' new chroma. Where the processor has AVX-512 byte
// permutes, 4:2:0 row pairs go sixteen blocks at a time. One thread at a time.
#include <array>
#include <cstdint>

#include "edit/colour_adjustment.h"
#include "engine/component/picture_hook.h"

namespace kx {

// The adjustment's channel curve (TChannelCurve) as a plain array, as the
// vector pass reads it.
struct TPlanarCurve {
  int saturation = 256;
  std::uint8_t levels[256] = {};
};

// The conversions of one range, as integer products: to RGB with 21-bit
// fractions (a level's rounding stays exact however close to a half the
// formula lands; the largest sum, about 481 levels, still fits 32 bits),
// back with 16-bit ones.
constexpr int kRgbBits = 21, kYuvBits = 16;
struct TPlanarConversion {
  int lumaOffset = 0, lumaScale = 0;  // luma's share of each of red, green and blue: (Y - offset) * scale
  int redOfV = 0, greenOfU = 0, greenOfV = 0, blueOfU = 0;  // chroma's, of (level - 128)
  int toY[3] = {}, toU[3] = {}, toV[3] = {};  // of red, green and blue (plain arrays: read by the vector pass)
  int lumaBias = 0;                                         // luma's offset and the rounding half
};

class TPlanarColours {
 public:
  explicit TPlanarColours(const TColorAdjustment& colours);

  void Apply(TPlanarPicture& picture) const;

 private:
  // 4:2:0 of even width and height, the pictures of every DVD; the general
  // loop takes any other.
  void ApplyWholeBlocks420(TPlanarPicture& picture) const;

  bool neutral_;
  TPlanarCurve curve_;
  std::array<TPlanarConversion, 2> conversions_;  // studio, full range
};

// The blocks of one 4:2:0 row pair, sixteen at a time.
void ApplyBlocks420Avx512(const TPlanarConversion& c, const TPlanarCurve& curve, std::uint8_t* top,
                          std::uint8_t* bottom, std::uint8_t* u, std::uint8_t* v, int blocks);

}  // namespace kx
