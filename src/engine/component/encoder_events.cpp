/*
 * Passes worker calls on to the owner's handlers. Each event takes its handler from its slot under
 * the event's lock; preview and progress keep record and handler in members and run a prebuilt
 * call, queued or direct, that blocks until done, so the record stays valid. Terminate either
 * posts a copy to the ordered deliveries or calls at once.
 */
#include "engine/component/encoder_events.h"

#include <exception>

#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"

namespace kx {

TEncoderEvents::TEncoderEvents(TFFEncoder* sender)
    : sender_(sender),
      previewCall_([this] { Guarded("OnPreviewBitmap", [this] { (*previewHandler_)(sender_, previewInfo_); }); }),
      progressCall_([this] { Guarded("OnProgress", [this] { (*progressHandler_)(sender_, &progressInfo_); }); }) {}

TEncoderEvents::~TEncoderEvents() {
  deliveries_.AwaitAll();
  for (std::mutex* lock : {&hookLock_, &previewLock_, &progressLock_, &terminateLock_}) LockDraining(*lock);
}

template <class Call>
void TEncoderEvents::Guarded(const char* event, Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    EngineLog(AV_LOG_ERROR, std::string("Error occurs ") + event + ": " + error.what());
  }
}

void TEncoderEvents::Deliver(const std::function<void()>& call) {
  // Queued calls block the worker until they run, so previewInfo_'s pointer to the picture stays
  // valid.
  if (inMainThread_.load()) MainThreadQueue::Instance().Call(call);
  else call();
}

void TEncoderEvents::CustomHook(int taskIndex, THookInfo& info) {
  std::lock_guard lock(hookLock_);
  const auto handler = onCustomHook_.Get();
  if (!handler) return;
  hookInfo_ = info;
  hookInfo_.TaskIndex = taskIndex;
  (*handler)(sender_, &hookInfo_);
  // Only Update and StopHook go back; other changes the handler makes are dropped.
  info.Update = hookInfo_.Update;
  info.StopHook = hookInfo_.StopHook;
}

TPictureHook* TEncoderEvents::PictureHookOf(int taskIndex) const {
  const auto source = pictureHooks_.Get();
  return source ? (*source)(taskIndex) : nullptr;
}

void TEncoderEvents::PreviewBitmap(int taskIndex, const TBitmap& picture, std::int64_t ptsUs, int frameNumber) {
  std::lock_guard lock(previewLock_);
  // Kept in a member so that a Set during delivery cannot free the handler in use.
  previewHandler_ = onPreviewBitmap_.Get();
  if (!previewHandler_) return;
  previewInfo_ = TPreviewInfo{taskIndex, &picture, frameNumber, ptsUs};
  Deliver(previewCall_);
}

void TEncoderEvents::Progress(int taskIndex, const TProgressInfo& info) {
  std::lock_guard lock(progressLock_);
  progressHandler_ = onProgress_.Get();
  if (!progressHandler_) return;
  progressInfo_ = info;
  progressInfo_.TaskIndex = taskIndex;
  Deliver(progressCall_);
}

void TEncoderEvents::Terminate(const TTerminateInfo& info, bool threaded) {
  std::lock_guard lock(terminateLock_);
  const auto handler = onTerminate_.Get();
  if (!handler) return;
  if (threaded) {
    // Handler and info are copied in, as the delivery runs after Terminate returns.
    deliveries_.Post([this, handler, info] { Guarded("OnTerminate", [&] { (*handler)(sender_, info); }); });
  } else {
    terminateInfo_ = info;
    Guarded("OnTerminate", [&] { (*handler)(sender_, terminateInfo_); });
  }
}

}  // namespace kx
