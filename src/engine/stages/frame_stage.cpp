/*
 * Wraps TStage around frame references: Send queues a new reference to the caller's frame, and the
 * stage thread passes each one to the work, or null at the end.
 */
#include "engine/stages/frame_stage.h"

namespace kx {

TFrameStage::TFrameStage(FrameWork work, size_t capacity, const TRunControl& control)
    : TStage<FramePtr>([work = std::move(work)](FramePtr* frame) { work(frame != nullptr ? frame->get() : nullptr); },
                       capacity, control) {}

void TFrameStage::Send(const AVFrame& frame) {
  FramePtr queued = NewFrame();
  if (!queued) throw FFmpegException("Out of memory");
  CheckAv(av_frame_ref(queued.get(), &frame), "av_frame_ref");
  TStage<FramePtr>::Send(std::move(queued));
}

}  // namespace kx
