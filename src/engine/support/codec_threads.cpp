/*
 * Chooses a codec's thread count from the cores each concurrent task gets, with its own rule for
 * the x264 encoder.
 */
#include "engine/support/codec_threads.h"

#include <algorithm>
#include <string_view>

extern "C" {
#include <libavutil/cpu.h>
}

namespace kx {

int CodecThreadCount(const AVCodec& codec, int tasksAtOnce, int height) {
  constexpr int kBusyStages = 2;
  const int coresPerTask = av_cpu_count() / std::max(tasksAtOnce, 1);
  if (std::string_view(codec.name) == "libx264" && av_codec_is_encoder(&codec) && coresPerTask > 1 && height > 0) {
    constexpr int kX264FramesPerCore = 2;
    const int macroblockRows = (height + 15) / 16;
    // 8 cores and 2 tasks give 4 per task; 1080 lines make 68 macroblock rows, so min(8, 34) = 8
    // threads.
    return std::max(1, std::min(kX264FramesPerCore * coresPerTask, macroblockRows / 2));
  }
  if (codec.capabilities & AV_CODEC_CAP_OTHER_THREADS) return 0;
  // 3 cores per task give 2 threads; 2 or fewer give 1.
  return coresPerTask > kBusyStages ? coresPerTask - 1 : 1;
}

}  // namespace kx
