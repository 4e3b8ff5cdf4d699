#pragma once
// How many threads a codec of one task may start of its own.
//
// A task's stages already keep about two cores busy: the run's thread
// decodes and does the picture work while an encode stage encodes
// (stages/stage_scheduler.h). A codec's own slice or frame threads only pay
// where a task has more cores than that; on fewer they cost more in
// hand-overs than they win (on two cores a title converts about a fifth
// faster with one thread per codec). Libraries that run thread pools of their
// own (x264) keep choosing for themselves: their frame threads are the
// encoder's parallelism, not an addition to ours.
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx {

// 0 (the codec chooses) or a count for AVCodecContext::thread_count, with
// `tasksAtOnce` tasks sharing the machine's cores.
int CodecThreadCount(const AVCodec& codec, int tasksAtOnce);

}  // namespace kx
