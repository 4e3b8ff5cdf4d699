#include "engine/support/codec_threads.h"

#include <algorithm>

extern "C" {
#include <libavutil/cpu.h>
}

namespace kx {

int CodecThreadCount(const AVCodec& codec, int tasksAtOnce) {
  if (codec.capabilities & AV_CODEC_CAP_OTHER_THREADS) return 0;
  constexpr int kBusyStages = 2;
  const int coresPerTask = av_cpu_count() / std::max(tasksAtOnce, 1);
  return coresPerTask > kBusyStages ? coresPerTask - 1 : 1;
}

}  // namespace kx
