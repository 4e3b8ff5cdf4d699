// The 4:2:0 pass of TPlanarColours, sixteen blocks (a row pair of 32
// pixels) a step. The conversion to RGB keeps the scalar Block's 32-bit
// products, whose rounding a steep curve would magnify; the rest runs on
// 16-bit lanes, exact where the scalar loop is (the saturation's products
// and the third of a sum as high halves of 16-bit products) and within a
// hundredth of a level for the new luma, whose last rounding no curve
// follows. The channel curve is read by two-table byte permutes, a row
// pair's 64 levels of a channel at once (gathers would cost more than the
// scalar loop). Compiled for AVX-512 with byte permutes alone; called only
// where the processor has them (no standard-library templates below, whose
// copies the linker could share with code for other processors).
#include <immintrin.h>

#include "edit/planar_colours.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi")
// The intrinsics start some results from an undefined register, which GCC 12
// takes for a read of an uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace kx {
namespace {

// Packing two vectors of sixteen 32-bit lanes into 16-bit ones interleaves
// them by 128-bit lanes: word w of lane L holds pixel 4L + w of the first
// (w < 4) or 16 + 4L + w - 4 of the second. These put the results back.
constexpr int PackedByte(int pixel) {
  return 2 * (pixel < 16 ? 8 * (pixel / 4) + pixel % 4 : 8 * ((pixel - 16) / 4) + 4 + pixel % 4); }
constexpr int PackedBlock(int block) {
  return block < 8 ? 4 * (block / 2) + block % 2 : 4 * ((block - 8) / 2) + 2 + block % 2; }

struct Lanes {
  __m512i scale, sixteenOnes, maxLevel, zero, third, saturation, half, pixelOrder;
  __m512i toY[3], lumaBias;
  __m512i curve[4];  // the 256 levels, 64 a register
  __m512i firstPixels, lastPixels;  // the block of each of the first and last sixteen pixels
  __m128i blockOrder;
};

// ((level + 1) * saturation) >> 8 of each 16-bit lane, as the high half of
// ((level << 7) + 128) * (saturation << 1).
[[gnu::always_inline]] inline __m512i Moved(const Lanes& k, __m512i level) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_slli_epi16(level, 7), k.half), k.saturation);
}

// The curve's level of each byte (0 … 255).
[[gnu::always_inline]] inline __m512i CurveOf(const Lanes& k, __m512i indices) {
  const __m512i low = _mm512_permutex2var_epi8(k.curve[0], indices, k.curve[1]);
  const __m512i high = _mm512_permutex2var_epi8(k.curve[2], indices, k.curve[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

struct RowIndices {
  __m512i channel[3];
};

// One row's 32 pixels over the sixteen blocks (`mask`: its pixels' bytes);
// `chroma` holds each channel's share of the blocks' chroma for the first
// and the last sixteen pixels. Gives each channel's index into the curve,
// before the clamp, in 16-bit lanes.
[[gnu::always_inline]] inline RowIndices Indices(const Lanes& k, const std::uint8_t* pixels, __mmask32 mask,
                                                 const __m512i chroma[3][2]) {
  const __m256i luma = _mm256_maskz_loadu_epi8(mask, pixels);
  const __m512i share[2] = {_mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(luma)), k.scale),
                            _mm512_mullo_epi32(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(luma, 1)), k.scale)};
  __m512i rgb[3];
#pragma GCC unroll 3
  for (int channel = 0; channel < 3; ++channel)
    rgb[channel] = _mm512_min_epu16(
        _mm512_packus_epi32(_mm512_srai_epi32(_mm512_add_epi32(share[0], chroma[channel][0]), kRgbBits),
                            _mm512_srai_epi32(_mm512_add_epi32(share[1], chroma[channel][1]), kRgbBits)),
        k.maxLevel);
  const __m512i grey = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(rgb[0], rgb[1]), rgb[2]), k.third);
  const __m512i base = _mm512_sub_epi16(grey, Moved(k, grey));
  RowIndices indices;
#pragma GCC unroll 3
  for (int channel = 0; channel < 3; ++channel) indices.channel[channel] = _mm512_add_epi16(base, Moved(k, rgb[channel]));
  return indices;
}

// A row's new luma from its pixels' new levels (16-bit lanes), stored.
[[gnu::always_inline]] inline void StoreLuma(const Lanes& k, std::uint8_t* pixels, __mmask32 mask, const __m512i levels[3]) {
  __m512i newLuma = k.lumaBias;
#pragma GCC unroll 3
  for (int channel = 0; channel < 3; ++channel)
    newLuma = _mm512_add_epi16(newLuma, _mm512_mulhi_epu16(_mm512_slli_epi16(levels[channel], 8), k.toY[channel]));
  const __m512i bytes = _mm512_permutexvar_epi8(k.pixelOrder, _mm512_srli_epi16(newLuma, 8));
  _mm256_mask_storeu_epi8(pixels, mask, _mm512_castsi512_si256(bytes));
}

// The row pair's pixels through the curve: both rows' indices of a channel
// go as bytes (the pack clamps them to 0 … 255) through one lookup. Stores
// the new luma and gives each channel's sums of the blocks' four new levels
// (in packed block order).
[[gnu::always_inline]] inline void RowPair(const Lanes& k, std::uint8_t* top, std::uint8_t* bottom, __mmask32 mask,
                                           const __m512i chroma[3][2], __m512i sums[3]) {
  const RowIndices upper = Indices(k, top, mask, chroma), lower = Indices(k, bottom, mask, chroma);
  __m512i topLevels[3], bottomLevels[3];
#pragma GCC unroll 3
  for (int channel = 0; channel < 3; ++channel) {
    const __m512i levels = CurveOf(k, _mm512_packus_epi16(upper.channel[channel], lower.channel[channel]));
    topLevels[channel] = _mm512_unpacklo_epi8(levels, k.zero);
    bottomLevels[channel] = _mm512_unpackhi_epi8(levels, k.zero);
    sums[channel] = _mm512_madd_epi16(_mm512_add_epi16(topLevels[channel], bottomLevels[channel]), k.sixteenOnes);
  }
  StoreLuma(k, top, mask, topLevels);
  StoreLuma(k, bottom, mask, bottomLevels);
}

// The mean chroma of each block's four pixels from their sums, as sixteen
// bytes in block order.
[[gnu::always_inline]] inline __m128i Chroma(const Lanes& k, const int* to, const __m512i sums[3]) {
  __m512i sum = _mm512_set1_epi32((128 << (kYuvBits + 2)) + (1 << (kYuvBits + 1)));
#pragma GCC unroll 3
  for (int channel = 0; channel < 3; ++channel)
    sum = _mm512_add_epi32(sum, _mm512_mullo_epi32(sums[channel], _mm512_set1_epi32(to[channel])));
  const __m512i level =
      _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(sum, kYuvBits + 2), k.zero), _mm512_set1_epi32(255));
  return _mm_shuffle_epi8(_mm512_cvtepi32_epi8(level), k.blockOrder);
}

}  // namespace

void ApplyBlocks420Avx512(const TPlanarConversion& c, const TPlanarCurve& curve, std::uint8_t* top,
                          std::uint8_t* bottom, std::uint8_t* u, std::uint8_t* v, int blocks) {
  Lanes k;
  k.scale = _mm512_set1_epi32(c.lumaScale);
  k.sixteenOnes = _mm512_set1_epi16(1);
  k.maxLevel = _mm512_set1_epi16(255);
  k.zero = _mm512_setzero_si512();
  k.third = _mm512_set1_epi16(21846);   // sum / 3 as (sum * 21846) >> 16: exact up to 765
  k.saturation = _mm512_set1_epi16(static_cast<short>(curve.saturation << 1));
  k.half = _mm512_set1_epi16(128);
  for (int channel = 0; channel < 3; ++channel) k.toY[channel] = _mm512_set1_epi16(static_cast<short>(c.toY[channel]));
  k.lumaBias = _mm512_set1_epi16(static_cast<short>((c.lumaBias + 128) >> 8));  // in 256ths, as the products
  for (int part = 0; part < 4; ++part) k.curve[part] = _mm512_loadu_si512(curve.levels + 64 * part);
  alignas(64) char pixelOrder[64] = {}, blockOrder[16];
  alignas(64) int firstPixels[16], lastPixels[16];
  for (int pixel = 0; pixel < 32; ++pixel) pixelOrder[pixel] = static_cast<char>(PackedByte(pixel));
  for (int block = 0; block < 16; ++block) blockOrder[block] = static_cast<char>(PackedBlock(block));
  for (int pixel = 0; pixel < 16; ++pixel) {
    firstPixels[pixel] = pixel / 2;
    lastPixels[pixel] = 8 + pixel / 2;
  }
  k.pixelOrder = _mm512_load_si512(pixelOrder);
  k.blockOrder = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blockOrder));
  k.firstPixels = _mm512_load_si512(firstPixels);
  k.lastPixels = _mm512_load_si512(lastPixels);
  // The luma offset's share and the rounding half ride with the chroma's.
  const __m512i bias = _mm512_set1_epi32((1 << (kRgbBits - 1)) - c.lumaOffset * c.lumaScale);
  for (int cx = 0; cx < blocks; cx += 16) {
    const int count = blocks - cx < 16 ? blocks - cx : 16;
    const __mmask16 chromaMask = static_cast<__mmask16>((1u << count) - 1);
    const __mmask32 lumaMask = count == 16 ? ~__mmask32{0} : static_cast<__mmask32>((1u << (2 * count)) - 1);
    const __m512i centredU = _mm512_sub_epi32(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(chromaMask, u + cx)), _mm512_set1_epi32(128));
    const __m512i centredV = _mm512_sub_epi32(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(chromaMask, v + cx)), _mm512_set1_epi32(128));
    const __m512i perBlock[3] = {
        _mm512_add_epi32(bias, _mm512_mullo_epi32(centredV, _mm512_set1_epi32(c.redOfV))),
        _mm512_add_epi32(bias, _mm512_add_epi32(_mm512_mullo_epi32(centredU, _mm512_set1_epi32(c.greenOfU)),
                                                _mm512_mullo_epi32(centredV, _mm512_set1_epi32(c.greenOfV)))),
        _mm512_add_epi32(bias, _mm512_mullo_epi32(centredU, _mm512_set1_epi32(c.blueOfU)))};
    __m512i chroma[3][2];
#pragma GCC unroll 3
    for (int channel = 0; channel < 3; ++channel) {
      chroma[channel][0] = _mm512_permutexvar_epi32(k.firstPixels, perBlock[channel]);
      chroma[channel][1] = _mm512_permutexvar_epi32(k.lastPixels, perBlock[channel]);
    }
    __m512i sums[3];
    RowPair(k, top + 2 * cx, bottom + 2 * cx, lumaMask, chroma, sums);
    _mm_mask_storeu_epi8(u + cx, chromaMask, Chroma(k, c.toU, sums));
    _mm_mask_storeu_epi8(v + cx, chromaMask, Chroma(k, c.toV, sums));
  }
}

}  // namespace kx

#pragma GCC diagnostic pop
#pragma GCC pop_options
