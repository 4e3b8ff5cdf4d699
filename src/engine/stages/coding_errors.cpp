/*
 * Gathers per-plane squared coding errors from the quality-stats side data of encoded packets and
 * turns them into PSNR text for the last picture or for all of them. Add and PsnrText share one
 * mutex, so packets can be added on one thread while another reads the text.
 */
#include "engine/stages/coding_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace kx {

// The floor keeps a lossless picture at 100 dB rather than an infinite value; a mean squared error
// of 0.01 gives 20 dB.
double Psnr(double meanSquaredError) { return -10.0 * std::log10(std::max(meanSquaredError, 1e-10)); }

void TCodingErrors::Add(const AVPacket& packet) {
  // Quality stats: quality (4 bytes), picture type, error count, 2 reserved, then 64-bit errors.
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  // Needs the 8-byte header, three 64-bit errors and an error count of at least 3.
  if (stats == nullptr || size < 8 + 3 * 8 || stats[5] < 3) return;
  std::lock_guard lock(mutex_);
  for (size_t plane = 0; plane < last_.size(); ++plane) {
    last_[plane] = AV_RL64(stats + 8 + 8 * plane);
    sum_[plane] += last_[plane];
  }
  ++pictures_;
}

std::string TCodingErrors::PsnrText(int width, int height, bool whole) const {
  std::lock_guard lock(mutex_);
  // Empty text before any picture or for a size of zero.
  if (pictures_ == 0 || width <= 0 || height <= 0) return {};
  static constexpr char kPlanes[] = {'Y', 'U', 'V'};
  std::string text = "PSNR=";
  char figure[32];
  double errorSum = 0, scaleSum = 0;
  for (size_t plane = 0; plane < last_.size(); ++plane) {
    const double error = static_cast<double>(whole ? sum_[plane] : last_[plane]);
    // A chroma plane has a quarter of the luma samples.
    double scale = width * static_cast<double>(height) * 255.0 * 255.0 * (whole ? pictures_ : 1);
    if (plane > 0) scale /= 4;
    errorSum += error;
    scaleSum += scale;
    std::snprintf(figure, sizeof figure, "%c:%2.2f ", kPlanes[plane], Psnr(error / scale));
    text += figure;
  }
  std::snprintf(figure, sizeof figure, "*:%2.2f ", Psnr(errorSum / scaleSum));
  return text + figure;
}

}  // namespace kx
