// The 4:2:0 pass of TPlanarColours, sixteen blocks (64 pixels) a step: the
// same integer arithmetic as the scalar Block, lane by lane, and the
// channel curve read for 48 levels at once by two-table byte permutes
// (gathers would cost more than the scalar loop). Compiled for AVX-512 with
// byte permutes alone; called only where the processor has them (no
// standard-library templates below, whose copies the linker could share
// with code for other processors).
#include <immintrin.h>

#include "edit/planar_colours.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace kx {
namespace {

struct Lanes {
  __m512i lumaOffset, lumaScale, half, zero, one, maxLevel, lumaBias, saturation, third, byteMask;
  __m512i toY[3];
  __m512i curve[4];  // the 256 levels, 64 a register
};

[[gnu::always_inline]] inline __m512i Clamped(const Lanes& k, __m512i value) { return _mm512_min_epi32(_mm512_max_epi32(value, k.zero), k.maxLevel); }

// ((level + 1) * saturation) >> 8
[[gnu::always_inline]] inline __m512i Moved(const Lanes& k, __m512i level) {
  return _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_add_epi32(level, k.one), k.saturation), 8);
}

// The curve's level of each byte of `indices`.
[[gnu::always_inline]] inline __m512i CurveOf(const Lanes& k, __m512i indices) {
  const __m512i low = _mm512_permutex2var_epi8(k.curve[0], indices, k.curve[1]);
  const __m512i high = _mm512_permutex2var_epi8(k.curve[2], indices, k.curve[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// New luma of sixteen pixels in 32-bit lanes; adds their new red, green and
// blue to the blocks' sums.
[[gnu::always_inline]] inline __m512i Pixels(const Lanes& k, __m512i luma, const __m512i chroma[3], __m512i sums[3]) {
  const __m512i share = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(luma, k.lumaOffset), k.lumaScale), k.half);
  __m512i rgb[3];
  for (int channel = 0; channel < 3; ++channel)
    rgb[channel] = Clamped(k, _mm512_srai_epi32(_mm512_add_epi32(share, chroma[channel]), kRgbBits));
  // sum / 3 as (sum * 21846) >> 16: exact up to 765
  const __m512i grey = _mm512_srli_epi32(
      _mm512_mullo_epi32(_mm512_add_epi32(_mm512_add_epi32(rgb[0], rgb[1]), rgb[2]), k.third), 16);
  const __m512i base = _mm512_sub_epi32(grey, Moved(k, grey));
  __m512i indices = _mm512_setzero_si512();
  for (int channel = 0; channel < 3; ++channel) {
    const __m128i bytes = _mm512_cvtepi32_epi8(Clamped(k, _mm512_add_epi32(base, Moved(k, rgb[channel]))));
    indices = _mm512_mask_broadcast_i32x4(indices, static_cast<__mmask16>(0xF << (4 * channel)), bytes);
  }
  const __m512i levels = CurveOf(k, indices);
  __m512i newLuma = k.lumaBias;
  const __m512i newLevels[3] = {_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(levels, 0)),
                                _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(levels, 1)),
                                _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(levels, 2))};
  for (int channel = 0; channel < 3; ++channel) {
    sums[channel] = _mm512_add_epi32(sums[channel], newLevels[channel]);
    newLuma = _mm512_add_epi32(newLuma, _mm512_mullo_epi32(newLevels[channel], k.toY[channel]));
  }
  return Clamped(k, _mm512_srai_epi32(newLuma, kYuvBits));
}

// The thirty-two pixels of one row over the sixteen blocks.
[[gnu::always_inline]] inline void Row(const Lanes& k, std::uint8_t* pixels, const __m512i chroma[3], __m512i sums[3]) {
  const __m512i pairs = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)));
  const __m512i even = Pixels(k, _mm512_and_si512(pairs, k.byteMask), chroma, sums);
  const __m512i odd = Pixels(k, _mm512_srli_epi32(pairs, 8), chroma, sums);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm512_cvtepi32_epi16(_mm512_or_si512(even, _mm512_slli_epi32(odd, 8))));
}

// The mean chroma of four pixels from their sums, as sixteen bytes.
[[gnu::always_inline]] inline __m128i Chroma(const Lanes& k, const int* to, const __m512i sums[3]) {
  __m512i sum = _mm512_set1_epi32((128 << (kYuvBits + 2)) + (1 << (kYuvBits + 1)));
  for (int channel = 0; channel < 3; ++channel)
    sum = _mm512_add_epi32(sum, _mm512_mullo_epi32(sums[channel], _mm512_set1_epi32(to[channel])));
  return _mm512_cvtepi32_epi8(Clamped(k, _mm512_srai_epi32(sum, kYuvBits + 2)));
}

[[gnu::always_inline]] inline __m512i Centred(const std::uint8_t* chroma) {
  return _mm512_sub_epi32(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma))),
                          _mm512_set1_epi32(128));
}

}  // namespace

int ApplyBlocks420Avx512(const TPlanarConversion& c, const TPlanarCurve& curve, std::uint8_t* top,
                         std::uint8_t* bottom, std::uint8_t* u, std::uint8_t* v, int blocks) {
  Lanes k;
  k.lumaOffset = _mm512_set1_epi32(c.lumaOffset);
  k.lumaScale = _mm512_set1_epi32(c.lumaScale);
  k.half = _mm512_set1_epi32(1 << (kRgbBits - 1));
  k.zero = _mm512_setzero_si512();
  k.one = _mm512_set1_epi32(1);
  k.maxLevel = _mm512_set1_epi32(255);
  k.lumaBias = _mm512_set1_epi32(c.lumaBias);
  k.saturation = _mm512_set1_epi32(curve.saturation);
  k.third = _mm512_set1_epi32(21846);
  k.byteMask = _mm512_set1_epi32(0xff);
  for (int channel = 0; channel < 3; ++channel) k.toY[channel] = _mm512_set1_epi32(c.toY[channel]);
  for (int part = 0; part < 4; ++part) k.curve[part] = _mm512_loadu_si512(curve.levels + 64 * part);
  int cx = 0;
  for (; cx + 16 <= blocks; cx += 16) {
    const __m512i centredU = Centred(u + cx), centredV = Centred(v + cx);
    const __m512i chroma[3] = {
        _mm512_mullo_epi32(centredV, _mm512_set1_epi32(c.redOfV)),
        _mm512_add_epi32(_mm512_mullo_epi32(centredU, _mm512_set1_epi32(c.greenOfU)),
                         _mm512_mullo_epi32(centredV, _mm512_set1_epi32(c.greenOfV))),
        _mm512_mullo_epi32(centredU, _mm512_set1_epi32(c.blueOfU))};
    __m512i sums[3] = {k.zero, k.zero, k.zero};
    Row(k, top + 2 * cx, chroma, sums);
    Row(k, bottom + 2 * cx, chroma, sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + cx), Chroma(k, c.toU, sums));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + cx), Chroma(k, c.toV, sums));
  }
  return cx;
}

}  // namespace kx

#pragma GCC pop_options
