/*
 * Measures tones and silences in float sample buffers. ToneShare runs a Goertzel filter at one
 * frequency and scales its power by the total energy. DominantTone keeps the candidate with the
 * largest share above a quarter. SilenceStarts scans one-millisecond blocks for quiet runs.
 */
#include "tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx::test {
namespace {

constexpr double kDominantShare = 0.25;

}  // namespace

double ToneShare(const float* samples, size_t count, int rate, double frequency) {
  if (!samples || count == 0 || rate <= 0) return 0;
  // Goertzel recurrence coefficient 2cos(2πf/rate); for example, 1000 Hz at an 8000 Hz rate gives
  // 2cos(π/4) ≈ 1.414.
  double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double s1 = 0, s2 = 0, energy = 0;
  for (size_t i = 0; i < count; ++i) {
    double s0 = samples[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
    energy += double(samples[i]) * samples[i];
  }
  if (energy <= 0) return 0;
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;  // |X(f)|^2
  // A sine of amplitude A gives |X|^2 = (A N / 2)^2 and energy A^2 N / 2.
  return 2 * power / (double(count) * energy);
}

double DominantTone(const float* samples, size_t count, int rate, const std::vector<double>& candidates) {
  // Starting bestShare at kDominantShare means a candidate wins only above a quarter, and on equal
  // shares the earlier candidate stays.
  double best = 0, bestShare = kDominantShare;
  for (double f : candidates) {
    double share = ToneShare(samples, count, rate, f);
    if (share > bestShare) {
      best = f;
      bestShare = share;
    }
  }
  return best;
}

std::vector<double> SilenceStarts(const float* samples, size_t count, int rate, double minSeconds) {
  // Millisecond blocks whose peak stays below about -46 dB are silent.
  constexpr float kSilentPeak = 0.005f;
  // Integer division: 44100 Hz gives 44-sample blocks, and rates below 1000 give 0, which returns
  // no starts.
  const size_t block = static_cast<size_t>(rate / 1000);
  std::vector<double> starts;
  if (!samples || block == 0) return starts;
  size_t runStart = 0, runBlocks = 0;
  const auto minBlocks = static_cast<size_t>(minSeconds * 1000);
  for (size_t at = 0; at + block <= count; at += block) {
    float peak = 0;
    for (size_t i = at; i < at + block; ++i) peak = std::max(peak, std::fabs(samples[i]));
    if (peak < kSilentPeak) {
      if (runBlocks++ == 0) runStart = at;
      // A run is recorded once, when it reaches minBlocks blocks; a trailing partial block is
      // never examined.
      if (runBlocks == minBlocks) starts.push_back(static_cast<double>(runStart) / rate);
    } else {
      runBlocks = 0;
    }
  }
  return starts;
}

}  // namespace kx::test
