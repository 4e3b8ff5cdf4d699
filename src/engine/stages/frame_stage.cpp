#include "engine/stages/frame_stage.h"

#include "engine/support/ffmpeg_exception.h"

namespace kx {

TFrameStage::TFrameStage(Work work, size_t capacity, const TRunControl& control)
    : work_(std::move(work)), control_(control), queue_(capacity), thread_([this] { Run(); }) {}

TFrameStage::~TFrameStage() { Abort(); }

void TFrameStage::Run() {
  try {
    FramePtr frame;
    while (queue_.Pop(frame)) {
      if (frame && control_.StopRequested()) continue;
      work_(frame.get());
      if (!frame) break;
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
  // After a failure (or the end) nothing more is taken: a waiting producer wakes.
  queue_.Close();
}

void TFrameStage::Send(const AVFrame& frame) {
  FramePtr queued = NewFrame();
  if (!queued) throw FFmpegException("Out of memory");
  CheckAv(av_frame_ref(queued.get(), &frame), "av_frame_ref");
  constexpr std::chrono::milliseconds kStopPoll{10};
  const auto pushed = queue_.PushUnless(std::move(queued), [this] { return control_.StopRequested(); }, kStopPoll);
  if (pushed == TBoundedQueue<FramePtr>::TPush::Closed) RaiseFailure();
}

void TFrameStage::End() {
  if (ended_) return;
  ended_ = true;
  queue_.Push(nullptr);
}

void TFrameStage::Finish() {
  End();
  Join();
  if (failure_) std::rethrow_exception(failure_);
}

void TFrameStage::Abort() {
  queue_.Close();
  Join();
}

void TFrameStage::Join() {
  if (thread_.joinable()) thread_.join();
}

void TFrameStage::RaiseFailure() {
  // The queue closes only after failure_ is set (or by Abort, or after the end).
  Join();
  if (failure_) std::rethrow_exception(failure_);
  throw FFmpegException("The conversion stage has ended");
}

}  // namespace kx
