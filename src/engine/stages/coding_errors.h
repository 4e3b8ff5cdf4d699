#pragma once
// The squared coding errors of one video stream's pictures, per plane, that
// an encoder hands out with the "psnr" flag: written by the stream's encode
// stage, read by the run's thread for the progress line.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
}

namespace kx {

// Peak signal-to-noise ratio in dB of a mean squared error on the 0 … 255 scale.
double Psnr(double meanSquaredError);

class TCodingErrors {
 public:
  // Takes the errors of the picture that `packet` codes, when it carries them.
  void Add(const AVPacket& packet);
  // "PSNR=Y:%2.2f U:%2.2f V:%2.2f *:%2.2f " of the last picture, or with
  // `whole` of every picture so far, for pictures of `width` x `height`;
  // empty before the first picture with errors.
  std::string PsnrText(int width, int height, bool whole) const;

 private:
  mutable std::mutex mutex_;
  std::array<uint64_t, 3> last_{};
  std::array<uint64_t, 3> sum_{};
  int64_t pictures_ = 0;
};

}  // namespace kx
