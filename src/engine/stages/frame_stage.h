#pragma once
// One stage of the transcode on a thread of its own: it takes frames from a
// bounded queue and hands each to its work (an encoder and the muxer behind
// it). A null frame ends the stream: the work gets it once (to drain) and the
// thread ends. A failure of the work closes the queue; the producer learns it
// at its next Send or at Finish.
//
// Once the run's stop is requested, frames are no longer worked on: those
// queued and those sent later are dropped, and a producer waiting on a full
// queue gives up within 10 ms. The work still gets the end, so what the
// encoder already holds is written and the file ends where the stop found
// it, however slow the encoder and however full the queue.
#include <exception>
#include <functional>
#include <thread>

#include "engine/support/av_holders.h"
#include "engine/stages/bounded_queue.h"
#include "engine/component/run_control.h"

namespace kx {

class TFrameStage {
 public:
  // Runs on the stage thread; null at the end of the stream. May throw.
  using Work = std::function<void(AVFrame* frame)>;

  TFrameStage(Work work, size_t capacity, const TRunControl& control);
  // Aborts when still running.
  ~TFrameStage();
  TFrameStage(const TFrameStage&) = delete;
  TFrameStage& operator=(const TFrameStage&) = delete;

  // Producer thread: queues a reference to the frame, waiting while the
  // queue is full (the stage keeps working meanwhile, so the wait is one
  // frame's work at most). Raises the stage's failure.
  void Send(const AVFrame& frame);
  // Producer thread: ends the stream; the stage drains on its own.
  void End();
  // Producer thread: ends the stream when End was not called and waits until
  // the stage has done its last work; raises its failure.
  void Finish();
  // Any thread but the stage's: drops what is queued, waits for the frame in
  // work and ends the thread. Raises nothing.
  void Abort();

 private:
  void Run();
  void Join();
  [[noreturn]] void RaiseFailure();

  Work work_;
  const TRunControl& control_;
  TBoundedQueue<FramePtr> queue_;
  std::exception_ptr failure_;  // written by the stage thread before it closes the queue
  bool ended_ = false;  // producer thread: the end is queued
  std::thread thread_;
};

}  // namespace kx
