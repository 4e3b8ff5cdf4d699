#pragma once
// The picture of a title without video: the sound being heard, one band per
// channel, drawn white on black from a rising zero crossing so that a steady
// tone stands still. SDL's callback thread appends what it hands to the
// device; the display thread draws.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/support/bitmap.h"

namespace kx {

class TWaveform {
 public:
  static constexpr int kRingSamples = 131072;

  // `channels`: interleaved channels of the samples appended (1 or 2).
  explicit TWaveform(int channels);

  // SDL's callback thread: `count` interleaved 16-bit samples just handed to
  // the device; null samples append silence.
  void Append(const std::int16_t* samples, int count);

  // Display thread: draws into `picture` at width × height the frames that
  // end `lagFrames` before the newest (what the device plays now).
  void Draw(TBitmap& picture, int width, int height, int lagFrames);

  int Channels() const { return channels_; }

 private:
  std::int16_t At(std::int64_t index) const;

  const int channels_;
  mutable std::mutex mutex_;  // guards ring_ and written_
  std::vector<std::int16_t> ring_;
  std::int64_t written_ = 0;  // samples appended so far; the ring holds the last kRingSamples
};

}  // namespace kx
