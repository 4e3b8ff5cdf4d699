// How the encoder's events reach their handlers: on which thread, with which
// record, in which order, and what becomes of a handler's exception.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/component/encoder_events.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

// Runs `work` on a worker thread while this (the main) thread runs the
// main-thread calls it posts, as a GUI's event loop would.
template <class Work>
void OnWorker(Work work) {
  // launch::async makes work run on a new thread and never deferred into this one.
  std::future<void> done = std::async(std::launch::async, work);
  // Waiting in done.get() alone would leave the posted main-thread calls unrun while the worker
  // waits for them; WaitDraining runs them until done is ready.
  MainThreadQueue::Instance().WaitDraining(done);
  // Rethrows anything work threw, so a failure on the worker surfaces in the test.
  done.get();
}

// The logger's lines, taken directly in the thread that logs.
class LogLines {
 public:
  // Delivery in the logging thread lets handler errors raised on a worker be seen without the main
  // thread draining the queue.
  LogLines() {
    // The engine's lines come through FFmpeg's log, as in the program.
    FFLogger().Install();
    FFLogger().SetTriggerEventInMainThread(false);
    FFLogger().SetOnLog([this](TFFLogger*, std::thread::id, TLogLevel level, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, text});
    });
  }
  // Restores main-thread delivery and drops the handler, which captures this, before the object is
  // gone.
  ~LogLines() {
    FFLogger().SetOnLog(nullptr);
    FFLogger().SetTriggerEventInMainThread(true);
  }
  // Matches a part of a line, under the lock, because worker threads may still append.
  bool Has(TLogLevel level, const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const auto& [l, t] : lines_)
      if (l == level && t.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<TLogLevel, std::string>> lines_;
};

// The tests only compare this pointer with the sender handed to each handler.
TFFEncoder* const kSender = reinterpret_cast<TFFEncoder*>(0x1234);

TEST(EncoderEventsTest, ProgressAndPreviewRunInTheMainThreadOnlyWhenAsked) {
  const std::thread::id mainId = std::this_thread::get_id();
  // Each mode runs with a fresh TEncoderEvents so that handlers and settings do not carry over.
  for (bool inMainThread : {true, false}) {
    SCOPED_TRACE(inMainThread);
    TEncoderEvents events(kSender);
    events.SetTriggerEventInMainThread(inMainThread);
    std::thread::id progressThread, previewThread, workerThread;
    TProgressInfo seenProgress;
    TPreviewInfo seenPreview;
    events.SetOnProgress([&](TFFEncoder* sender, PProgressInfo info) {
      EXPECT_EQ(sender, kSender);
      progressThread = std::this_thread::get_id();
      seenProgress = *info;
    });
    events.SetOnPreviewBitmap([&](TFFEncoder*, const TPreviewInfo& info) {
      previewThread = std::this_thread::get_id();
      seenPreview = info;
    });
    TBitmap picture;
    picture.Resize(4, 2);
    OnWorker([&] {
      workerThread = std::this_thread::get_id();
      TProgressInfo info;
      info.FrameNumber = 75;
      info.CurrentSize = 4096;
      // The task index is passed apart from the record; the handler's copy still carries 3 in
      // TaskIndex.
      events.Progress(3, info);
      // Arguments run task, bitmap, PTS, frame number, as the checks below show: PTS 1500000,
      // frame 40.
      events.PreviewBitmap(2, picture, 1500000, 40);
    });
    // In main-thread mode the handlers run on mainId, the thread waiting in WaitDraining.
    EXPECT_EQ(progressThread, inMainThread ? mainId : workerThread);
    EXPECT_EQ(previewThread, inMainThread ? mainId : workerThread);
    EXPECT_EQ(seenProgress.TaskIndex, 3);
    EXPECT_EQ(seenProgress.FrameNumber, 75);
    EXPECT_EQ(seenProgress.CurrentSize, 4096);
    EXPECT_EQ(seenPreview.TaskIndex, 2);
    EXPECT_EQ(seenPreview.Bitmap, &picture);
    EXPECT_EQ(seenPreview.FrameNumber, 40);
    EXPECT_EQ(seenPreview.PTS, 1500000);
  }
}

TEST(EncoderEventsTest, HookAnswersGoBackToTheTranscoder) {
  TEncoderEvents events(kSender);
  std::thread::id hookThread, workerThread;
  // The hook runs on the worker, and its writes to the record reach the caller's info.
  events.SetOnCustomHook([&](TFFEncoder*, PHookInfo info) {
    hookThread = std::this_thread::get_id();
    EXPECT_EQ(info->TaskIndex, 1);
    EXPECT_EQ(info->FrameNumber, 7);
    EXPECT_TRUE(info->Update);
    info->Update = false;
    info->StopHook = true;
  });
  TBitmap picture;
  THookInfo info;
  info.Bitmap = &picture;
  info.FrameNumber = 7;
  OnWorker([&] {
    workerThread = std::this_thread::get_id();
    events.CustomHook(1, info);
  });
  // Even with main-thread delivery left as it is by default, the hook runs on the reporting
  // thread.
  EXPECT_EQ(hookThread, workerThread);
  EXPECT_FALSE(info.Update);
  EXPECT_TRUE(info.StopHook);
}

TEST(EncoderEventsTest, HandlerErrorsAreLoggedAndTheRunGoesOn) {
  LogLines log;
  TEncoderEvents events(kSender);
  events.SetOnProgress([](TFFEncoder*, PProgressInfo) { throw std::runtime_error("progress broke"); });
  events.SetOnPreviewBitmap([](TFFEncoder*, const TPreviewInfo&) { throw std::runtime_error("preview broke"); });
  events.SetOnTerminate([](TFFEncoder*, const TTerminateInfo&) { throw std::runtime_error("end broke"); });
  TBitmap picture;
  OnWorker([&] {
    events.Progress(0, TProgressInfo{});
    events.PreviewBitmap(0, picture, 0, 1);
    // The second argument true delivers the end on a thread of its own, as the ordering test
    // shows.
    events.Terminate(TTerminateInfo{0, true, false, {}}, true);
  });
  // The threaded end handler may still be running, so the log is checked only after waiting.
  events.AwaitTerminateDeliveries();
  EXPECT_TRUE(log.Has(TLogLevel::llError, "Error occurs OnProgress: progress broke"));
  EXPECT_TRUE(log.Has(TLogLevel::llError, "Error occurs OnPreviewBitmap: preview broke"));
  EXPECT_TRUE(log.Has(TLogLevel::llError, "Error occurs OnTerminate: end broke"));

  // The hook's exception is the transcoder's to log.
  events.SetOnCustomHook([](TFFEncoder*, PHookInfo) { throw std::runtime_error("hook broke"); });
  THookInfo info;
  // Unlike the other events, the hook's exception is passed on to whoever called CustomHook.
  EXPECT_THROW(events.CustomHook(0, info), std::runtime_error);
}

TEST(EncoderEventsTest, ThreadedEndsArriveInOrderOnThreadsOfTheirOwn) {
  TEncoderEvents events(kSender);
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<bool> mainCallRan{false};
  events.SetOnTerminate([&](TFFEncoder*, const TTerminateInfo& info) {
    // Early ends take longer, so only ordering keeps them first.
    std::this_thread::sleep_for(std::chrono::milliseconds(info.TaskIndex < 0 ? 0 : 10 - info.TaskIndex));
    // A handler doing its user-interface work synchronously in the main thread.
    if (info.TaskIndex == 2) MainThreadQueue::Instance().Call([&] { mainCallRan = true; });
    std::lock_guard lock(mutex);
    order.push_back(info.TaskIndex);
    threads.push_back(std::this_thread::get_id());
  });
  // Even tasks report Finished; the final -1 end comes after all five.
  for (int task = 0; task < 5; ++task) events.Terminate({task, task % 2 == 0, false, {}}, true);
  events.Terminate({-1, true, false, {}}, true);
  events.AwaitTerminateDeliveries();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, -1}));
  EXPECT_TRUE(mainCallRan);
  // Every threaded end ran away from the thread that called Terminate.
  for (std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(EncoderEventsTest, UnthreadedEndRunsBeforeTerminateReturns) {
  TEncoderEvents events(kSender);
  TTerminateInfo seen;
  std::thread::id handlerThread;
  events.SetOnTerminate([&](TFFEncoder*, const TTerminateInfo& info) {
    seen = info;
    handlerThread = std::this_thread::get_id();
  });
  // With false the handler runs in the calling thread before Terminate returns; fields read task,
  // finished, exception, message.
  events.Terminate({4, false, true, "Unknown encoder 'nope'"}, false);
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  EXPECT_EQ(seen.TaskIndex, 4);
  EXPECT_FALSE(seen.Finished);
  EXPECT_TRUE(seen.Exception);
  EXPECT_EQ(seen.ExceptionMsg, "Unknown encoder 'nope'");
}

TEST(EncoderEventsTest, HandlersAreSwappedWhileAWorkerReports) {
  TEncoderEvents events(kSender);
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  // The worker keeps reporting and waits for the main thread each time.
  std::future<void> worker = std::async(std::launch::async, [&] {
    while (!stop) events.Progress(0, TProgressInfo{});
  });
  for (int i = 0; i < 20; ++i) {
    events.SetOnProgress([&](TFFEncoder*, PProgressInfo) { ++calls; });
    // Runs posted calls until the new handler has been called at least once.
    MainThreadQueue::Instance().WaitDraining([&] { return calls > 0; });
    events.SetOnProgress(nullptr);
    calls = 0;
  }
  stop = true;
  // The worker's last Progress may be waiting on the main thread, so it is awaited while draining.
  MainThreadQueue::Instance().WaitDraining(worker);
  const int before = calls;
  events.Progress(0, TProgressInfo{});
  // With no handler set, a Progress call changes nothing.
  EXPECT_EQ(calls, before);
}

}  // namespace
}  // namespace kx
