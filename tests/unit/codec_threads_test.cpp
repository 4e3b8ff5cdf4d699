// How many threads a codec of one task starts, by the cores the machine has.
#include "engine/support/codec_threads.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/cpu.h>
}

namespace kx {
namespace {

struct ThreadsCase {
  const char* codec;
  bool encoder;
  int cores;
  int tasksAtOnce;
  int height;
  int threads;  // 0: the codec chooses
};

TEST(CodecThreadCount, FollowsTheCoresOfATask) {
  const ThreadsCase cases[] = {
      // x264: two frame threads per core, one per two macroblock rows at most.
      {"libx264", true, 2, 1, 240, 4},
      {"libx264", true, 2, 1, 576, 4},
      {"libx264", true, 8, 1, 240, 7},
      {"libx264", true, 2, 1, 48, 1},
      // A task with one core, or a picture of no known size: x264 chooses.
      {"libx264", true, 2, 2, 240, 0},
      {"libx264", true, 2, 1, 0, 0},
      // Other codecs: one thread on two cores; beyond that all but one core.
      {"mpeg2video", false, 2, 1, 576, 1},
      {"mpeg2video", false, 4, 1, 576, 3},
      {"mpeg4", true, 2, 1, 240, 1},
  };
  for (const ThreadsCase& c : cases) {
    const AVCodec* codec = c.encoder ? avcodec_find_encoder_by_name(c.codec) : avcodec_find_decoder_by_name(c.codec);
    ASSERT_NE(codec, nullptr) << c.codec;
    av_cpu_force_count(c.cores);
    EXPECT_EQ(CodecThreadCount(*codec, c.tasksAtOnce, c.height), c.threads)
        << c.codec << " on " << c.cores << " cores, " << c.tasksAtOnce << " tasks, " << c.height << " lines";
  }
  av_cpu_force_count(0);
}

}  // namespace
}  // namespace kx
