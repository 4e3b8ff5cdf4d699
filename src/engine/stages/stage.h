#pragma once
// One stage of the transcode on a thread of its own: it takes items from a
// bounded queue and hands each to its work, in the order they were sent. The
// end of the stream reaches the work once, as a null item (to drain), and
// the thread ends. A failure of the work closes the queue; the producer
// learns it at its next Send, Drain or Finish.
//
// Once the run's stop is requested, items are no longer worked on: those
// queued and those sent later are dropped, and a producer waiting on a full
// queue gives up within 10 ms. The work still gets the end, so what an
// encoder already holds is written and the file ends where the stop found
// it, however slow the work and however full the queue.
//
// One producer thread sends; Abort may come from any thread but the stage's.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "engine/component/run_control.h"
#include "engine/stages/bounded_queue.h"
#include "engine/support/ffmpeg_exception.h"

namespace kx {

template <typename Item>
class TStage {
 public:
  // Runs on the stage thread; null at the end of the stream. May throw.
  using Work = std::function<void(Item* item)>;

  TStage(Work work, size_t capacity, const TRunControl& control)
      : work_(std::move(work)), control_(control), queue_(capacity), thread_([this] { Run(); }) {}
  // Aborts when still running.
  ~TStage() { Abort(); }
  TStage(const TStage&) = delete;
  TStage& operator=(const TStage&) = delete;

  // Producer thread: queues the item, waiting while the queue is full (the
  // stage keeps working meanwhile, so the wait is one item's work at most).
  // Raises the stage's failure.
  void Send(Item item) {
    constexpr std::chrono::milliseconds kStopPoll{10};
    const auto pushed = queue_.PushUnless(std::move(item), [this] { return control_.StopRequested(); }, kStopPoll);
    if (pushed == TBoundedQueue<std::optional<Item>>::TPush::Closed) RaiseFailure();
    if (pushed == TBoundedQueue<std::optional<Item>>::TPush::Pushed) {
      std::lock_guard lock(progressMutex_);
      ++sent_;
    }
  }
  // Producer thread: waits until every item sent so far has been worked on
  // (or dropped after a stop), so that what the work changes may be read.
  // Raises the stage's failure.
  void Drain() {
    std::unique_lock lock(progressMutex_);
    progressed_.wait(lock, [this] { return worked_ == sent_ || over_; });
    if (over_ && failure_) {
      lock.unlock();
      RaiseFailure();
    }
  }
  // Producer thread: ends the stream; the stage drains on its own.
  void End() {
    if (ended_) return;
    ended_ = true;
    queue_.Push(std::nullopt);
  }
  // Producer thread: ends the stream when End was not called and waits until
  // the stage has done its last work; raises its failure.
  void Finish() {
    End();
    Join();
    if (failure_) std::rethrow_exception(failure_);
  }
  // Any thread but the stage's: drops what is queued, waits for the item in
  // work and ends the thread. Raises nothing.
  void Abort() {
    queue_.Close();
    Join();
  }

 private:
  void Run() {
    try {
      std::optional<Item> item;
      while (queue_.Pop(item)) {
        const bool end = !item.has_value();
        if (end || !control_.StopRequested()) work_(end ? nullptr : &*item);
        item.reset();  // what the item holds goes before it counts as done
        {
          std::lock_guard lock(progressMutex_);
          ++worked_;
        }
        progressed_.notify_all();
        if (end) break;
      }
    } catch (...) {
      failure_ = std::current_exception();
    }
    {
      std::lock_guard lock(progressMutex_);
      over_ = true;
    }
    progressed_.notify_all();
    // After a failure (or the end) nothing more is taken: a waiting producer wakes.
    queue_.Close();
  }

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  [[noreturn]] void RaiseFailure() {
    // The queue closes only after failure_ is set (or by Abort, or after the end).
    Join();
    if (failure_) std::rethrow_exception(failure_);
    throw FFmpegException("The conversion stage has ended");
  }

  Work work_;
  const TRunControl& control_;
  TBoundedQueue<std::optional<Item>> queue_;  // nullopt: the end
  std::exception_ptr failure_;  // written by the stage thread before it closes the queue
  bool ended_ = false;          // producer thread: the end is queued
  std::mutex progressMutex_;
  std::condition_variable progressed_;
  uint64_t sent_ = 0;    // items queued (producer)
  uint64_t worked_ = 0;  // items worked on or dropped (stage)
  bool over_ = false;    // the stage thread has ended
  std::thread thread_;   // last: it starts once everything above is made
};

}  // namespace kx
