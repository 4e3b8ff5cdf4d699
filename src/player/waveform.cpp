/*
 * Keeps the last kRingSamples interleaved samples in a ring written under a mutex, and draws them
 * as one band per channel. Append writes at the running count written_. At reads any absolute
 * sample index and gives silence for indices that have left the ring or not yet arrived. Draw
 * searches a window for a zero crossing, then plots vertical lines from each band's middle.
 */
#include "player/waveform.h"

#include <algorithm>
#include <cstring>

namespace kx {
namespace {
// Frames searched for the zero crossing a picture starts at.
constexpr int kSearchFrames = 500;
}  // namespace

TWaveform::TWaveform(int channels) : channels_(std::clamp(channels, 1, 2)), ring_(kRingSamples, 0) {}

void TWaveform::Append(const std::int16_t* samples, int count) {
  std::lock_guard lock(mutex_);
  // Absolute sample i lives at ring slot i % kRingSamples; null input writes zeros.
  for (int i = 0; i < count; ++i) ring_[(written_ + i) % kRingSamples] = samples ? samples[i] : 0;
  written_ += count;
}

std::int16_t TWaveform::At(std::int64_t index) const {
  if (index < 0 || index < written_ - kRingSamples || index >= written_) return 0;
  return ring_[index % kRingSamples];
}

void TWaveform::Draw(TBitmap& picture, int width, int height, int lagFrames) {
  picture.Resize(width, height);
  std::memset(picture.Pixels.data(), 0, picture.Pixels.size());
  if (width <= 0 || height <= 0) return;
  const int bandHeight = height / channels_;
  std::lock_guard lock(mutex_);
  // From the first frame of the search, the rising zero crossing with the
  // steepest rise: a periodic sound is drawn from the same phase each time.
  const std::int64_t ch = channels_;
  // E.g. written 100000, lag 1000, width 640, ch 2: start 95720, so even the latest start found
  // ends its last drawn frame lag frames before the newest.
  std::int64_t start = written_ - (std::int64_t{lagFrames} + width + kSearchFrames) * ch;
  // Aligns to a frame boundary; for a negative start the remainder is negative, so it still lands
  // on a multiple of ch.
  start -= start % ch;
  std::int64_t best = start;
  // At -1, any crossing with a rise of zero or more qualifies; with no crossing the picture starts
  // at start.
  int bestRise = -1;
  for (std::int64_t at = start; at < start + kSearchFrames * ch; at += ch) {
    const int b = At(at + 4 * ch), c = At(at + 5 * ch);
    const int rise = At(at + 9 * ch) - At(at);
    if (b < 0 && c >= 0 && rise > bestRise) {
      bestRise = rise;
      best = at;
    }
  }
  const auto plot = [&picture](int x, int y) {
    std::uint8_t* pixel = picture.Row(y) + x * 3;
    pixel[0] = pixel[1] = pixel[2] = 255;
  };
  for (int channel = 0; channel < channels_; ++channel) {
    const int middle = channel * bandHeight + bandHeight / 2;
    // A full-scale sample reaches 45% of the band: band 100 gives scale 45, sample 16384 a line of
    // 22 pixels, upward for positive values.
    const int scale = bandHeight * 9 / 20;
    for (int x = 0; x < width; ++x) {
      const int length = At(best + x * ch + channel) * scale / 32768;
      const int from = std::min(middle, middle - length), to = std::max(middle, middle - length);
      for (int y = std::max(from, 0); y <= std::min(to, height - 1); ++y) plot(x, y);
    }
    if (channel > 0)
      for (int x = 0; x < width; ++x) plot(x, channel * bandHeight);
  }
}

}  // namespace kx
