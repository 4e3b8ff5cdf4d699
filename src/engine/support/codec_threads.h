#pragma once
// How many threads a codec of one task may start of its own.
//
// A task's stages already keep about two cores busy: the run's thread
// decodes and does the picture work while an encode stage encodes
// (stages/stage_scheduler.h). A codec's own slice or frame threads only pay
// where a task has more cores than that; on fewer they cost more in
// hand-overs than they win (on two cores a title converts about a fifth
// faster with one thread per codec). Libraries that run thread pools of their
// own keep choosing for themselves: their threads are the encoder's
// parallelism, not an addition to ours.
//
// But for x264: its frame threads each code one picture and wait for the
// rows of the pictures they refer to, so at x264's own count (one and a half
// per core) a core stands idle whenever the picture that the others wait on
// is coded alone, and x264 is the slowest stage of an H.264 conversion. Two
// per core keep enough pictures under way; each more holds one more picture
// back (x264 gives its first packet some fifty pictures in), for little gain.
// At most one per two rows of macroblocks, as x264 caps its own count.
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx {

// 0 (the codec chooses) or a count for AVCodecContext::thread_count, with
// `tasksAtOnce` tasks sharing the machine's cores; `height` is the
// picture's of a video encoder (0: not known).
int CodecThreadCount(const AVCodec& codec, int tasksAtOnce, int height = 0);

}  // namespace kx
