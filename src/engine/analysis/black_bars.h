#pragma once
// Black bars of a picture: a film wider (or narrower) than its frame is
// stored with black rows or columns around it. Found per picture from its
// luma plane, then agreed across pictures sampled over a title. No FFmpeg.
#include <cstdint>
#include <optional>
#include <span>

namespace kx {

struct BarMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const BarMargins&) const = default;
};

// A row or column is black when its mean luma is at most this (studio-range
// black is 16; coding noise adds a little) and no sample of it is brighter
// than kBrightestBlack.
inline constexpr int kBlackMeanLuma = 24;
inline constexpr int kBrightestBlack = 48;

// The black rows and columns at each edge of a width × height 8-bit luma
// plane; nullopt when the whole picture is black (a fade says nothing of the
// bars).
std::optional<BarMargins> PictureBars(const std::uint8_t* luma, int stride, int width, int height);

// How many pictures must show their bars before the title's bars are trusted.
inline constexpr int kLeastBarSamples = 6;

// The bars of a title from the bars of its sampled pictures: on each edge the
// narrowest bar seen, so that a bar counts only where every picture has it
// (bars are steady; a dark scene is not a bar); then rounded up to even
// pixels, as the encoders crop in pairs, so no black row stays. Nullopt
// when fewer than kLeastBarSamples pictures showed anything.
std::optional<BarMargins> SteadyBars(std::span<const BarMargins> pictures);

}  // namespace kx
