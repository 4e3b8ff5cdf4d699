#pragma once
// Brightness, contrast, saturation and exposure of 24-bit pictures through
// lookup tables. The tables depend only on the four values, so a conversion
// builds them once per title and each frame costs a few table reads per
// byte. Pure computation without Qt; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/support/bitmap.h"

namespace kx {

// What the adjustments do to one channel of a pixel whose three channels
// add up to `sum`: Levels[clamp(g - Moved(g) + Moved(level), 0, 255)], where
// g = sum / 3 and Moved(m) = (m + 1) * Saturation >> 8. The identity is a
// saturation of 256 and levels that map each level to itself.
struct TChannelCurve {
  int Saturation = 256;
  std::array<std::uint8_t, 256> Levels{};
};

// Brightness, contrast and saturation together: each channel moves away
// from or toward the pixel's plain grey average by saturation / 256, then
// brightness scales the level by about brightness / 256 before a contrast
// curve that turns around level 170. The identity is 256, 0, 256 (the
// dialog's neutral 255 is not quite the identity). Values outside the
// dialog's ranges (0 … 512, -100 … 100, 0 … 512) are limited to them.
class TColorTables {
 public:
  TColorTables(int brightness, int contrast, int saturation);

  // `after` maps every resulting level once more (exposure in one pass).
  void ComposeWith(const std::array<std::uint8_t, 256>& after);
  void Apply(TBitmap& picture) const;

  const TChannelCurve& Curve() const { return curve_; }

 private:
  void FillLevels();

  TChannelCurve curve_;
  // The curve laid out for 24-bit pictures: one table row per sum of a
  // pixel's channels, one entry per level, so a pixel costs three reads
  // from one row of 256 bytes.
  static constexpr int kSums = 3 * 255 + 1;
  std::vector<std::uint8_t> levels_;  // [sum * 256 + level]
};

// Exposure: lifts (positive) or lowers (negative) the levels between black
// and white along an exponential; 0 and 255 never move. Limited to
// -255 … 512.
std::array<std::uint8_t, 256> ExposureTable(float exposure);

void ApplyLevelTable(TBitmap& picture, const std::array<std::uint8_t, 256>& table);

// The two routines the dialog and the frame hook call; when both apply,
// AdjustColors comes first.
void AdjustColors(TBitmap& picture, int brightness, int contrast, int saturation);
void AdjustExposure(TBitmap& picture, float exposure);

// A title's adjustments prepared once: colours (skipped at 255, 0, 255) then
// exposure (skipped at 0), in one pass over the pixels.
class TColorAdjustment {
 public:
  TColorAdjustment(int brightness, int contrast, int saturation, int exposure);
  bool Neutral() const { return !colors_ && !exposure_; }
  void Apply(TBitmap& picture) const;
  // What Apply does to each channel (the identity when neutral).
  TChannelCurve Curve() const;

 private:
  std::optional<TColorTables> colors_;
  std::optional<std::array<std::uint8_t, 256>> exposure_;  // only without colours: else composed into them
};

}  // namespace kx
