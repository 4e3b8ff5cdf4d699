#include "edit/colour_adjustment.h"

#include <algorithm>
#include <cmath>

#include "app/title_job.h"

namespace kx {
namespace {

int Clamp(long long value, int low, int high) {
  return static_cast<int>(std::clamp<long long>(value, low, high));
}

std::uint8_t ClampLevel(long long value) { return static_cast<std::uint8_t>(Clamp(value, 0, 255)); }

// The contrast curve around level 170. The two sides use different angle
// constants (pi/200 and the decimal 0.015708); both are kept because
// pictures adjusted in the dialog must look the same in the file.
std::array<std::uint8_t, 256> ContrastCurve(int contrast) {
  if (contrast == 100) contrast = 99;  // the factor is infinite at 100
  const long double angle = contrast > 0 ? contrast * 0.015707963267948966L : contrast * 0.015708L;
  const double factor = static_cast<double>(contrast > 0 ? 1.0L / std::cos(angle) : std::cos(angle));
  std::array<std::uint8_t, 256> curve{};
  for (int i = 0; i < 256; ++i)
    curve[i] = ClampLevel(std::llrint((i - 170) * static_cast<long double>(factor) + 170));  // halves to even
  return curve;
}

}  // namespace

TColorTables::TColorTables(int brightness, int contrast, int saturation) {
  brightness = std::clamp(brightness, 0, 512);
  contrast = std::clamp(contrast, -100, 100);
  curve_.Saturation = std::clamp(saturation, 0, 512);
  const std::array<std::uint8_t, 256> contrastCurve = ContrastCurve(contrast);
  for (int j = 0; j < 256; ++j)
    curve_.Levels[j] = contrastCurve[Clamp((256 - brightness + brightness * j) / 256, 0, 255)];
  FillLevels();
}

void TColorTables::FillLevels() {
  // Each channel moves from the pixel's plain grey average g by the
  // saturation: g - Q[g] + Q[x], with Q[m] = (m + 1) * S >> 8.
  std::array<int, 256> moved{};
  for (int m = 0; m < 256; ++m) moved[m] = ((m + 1) * curve_.Saturation) >> 8;
  levels_.resize(kSums * 256);
  for (int sum = 0; sum < kSums; ++sum) {
    const int grey = sum / 3;
    std::uint8_t* row = levels_.data() + sum * 256;
    for (int x = 0; x < 256; ++x) row[x] = curve_.Levels[Clamp(grey - moved[grey] + moved[x], 0, 255)];
  }
}

void TColorTables::ComposeWith(const std::array<std::uint8_t, 256>& after) {
  for (std::uint8_t& level : curve_.Levels) level = after[level];
  FillLevels();
}

void TColorTables::Apply(TBitmap& picture) const {
  for (int y = 0; y < picture.Height; ++y) {
    std::uint8_t* p = picture.Row(y);
    for (std::uint8_t* const end = p + picture.Width * 3; p != end; p += 3) {
      const std::uint8_t* row = levels_.data() + (p[0] + p[1] + p[2]) * 256;
      const std::uint8_t b = row[p[0]], g = row[p[1]], r = row[p[2]];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

std::array<std::uint8_t, 256> ExposureTable(float exposure) {
  const long double x = std::clamp(exposure, -255.0f, 512.0f);
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const long double e = std::exp((i / -128.0L) * (x / 128.0L));
    const long long v = std::llrint((1 - e) * 256);
    const long long moved = x >= 0 ? (v * (255 - i)) >> 8 : -(((-v) * (255 - i)) >> 8);
    table[i] = ClampLevel(i + moved);
  }
  return table;
}

void ApplyLevelTable(TBitmap& picture, const std::array<std::uint8_t, 256>& table) {
  for (int y = 0; y < picture.Height; ++y) {
    std::uint8_t* p = picture.Row(y);
    for (std::uint8_t* const end = p + picture.Width * 3; p != end; ++p) *p = table[*p];
  }
}

void AdjustColors(TBitmap& picture, int brightness, int contrast, int saturation) {
  TColorTables(brightness, contrast, saturation).Apply(picture);
}

void AdjustExposure(TBitmap& picture, float exposure) { ApplyLevelTable(picture, ExposureTable(exposure)); }

TColorAdjustment::TColorAdjustment(int brightness, int contrast, int saturation, int exposure) {
  if (brightness != kNeutralBrightness || contrast != kNeutralContrast || saturation != kNeutralSaturation) colors_.emplace(brightness, contrast, saturation);
  if (exposure == kNeutralExposure) return;
  const auto table = ExposureTable(static_cast<float>(exposure));
  if (colors_) colors_->ComposeWith(table);
  else exposure_ = table;
}

void TColorAdjustment::Apply(TBitmap& picture) const {
  if (colors_) colors_->Apply(picture);
  else if (exposure_) ApplyLevelTable(picture, *exposure_);
}

TChannelCurve TColorAdjustment::Curve() const {
  if (colors_) return colors_->Curve();
  TChannelCurve curve;
  for (int level = 0; level < 256; ++level) curve.Levels[level] = exposure_ ? (*exposure_)[level] : static_cast<std::uint8_t>(level);
  return curve;
}

}  // namespace kx
