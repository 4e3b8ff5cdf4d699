#include "engine/stages/frame_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kEnd = -1;

FramePtr FrameAt(int64_t pts) {
  FramePtr frame = NewFrame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = frame->height = 16;
  if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
  frame->pts = pts;
  return frame;
}

TEST(FrameStage, DeliversEveryFrameInOrderAndTheEndOnce) {
  TRunControl control;
  std::vector<int64_t> seen;
  TFrameStage stage([&](AVFrame* frame) { seen.push_back(frame ? frame->pts : kEnd); }, 2, control);
  std::vector<int64_t> expected;
  for (int64_t pts = 0; pts < 50; ++pts) {
    stage.Send(*FrameAt(pts));
    expected.push_back(pts);
  }
  stage.End();
  stage.Finish();
  expected.push_back(kEnd);
  EXPECT_EQ(seen, expected);
}

// The producer waits on a full queue; a failure of the stage must wake it
// with the stage's own message, also at the end of the stream.
TEST(FrameStage, AFailureReachesTheWaitingProducer) {
  for (const bool failAtEnd : {false, true}) {
    TRunControl control;
    TFrameStage stage(
        [&](AVFrame* frame) {
          if (!frame || (!failAtEnd && frame->pts == 3)) throw FFmpegException("disk full");
          std::this_thread::sleep_for(1ms);
        },
        1, control);
    auto producer = std::async(std::launch::async, [&] {
      try {
        for (int64_t pts = 0; pts < 20; ++pts) stage.Send(*FrameAt(pts));
        stage.Finish();
      } catch (const FFmpegException& error) {
        return std::string(error.what());
      }
      return std::string("no failure");
    });
    ASSERT_EQ(producer.wait_for(10s), std::future_status::ready) << "producer left waiting";
    EXPECT_EQ(producer.get(), "disk full") << (failAtEnd ? "failing at the end" : "failing on a frame");
  }
}

// Drain lets the producer read what the work has done so far, without
// ending the stream; a failure on the way reaches it there.
TEST(FrameStage, DrainWaitsForEveryFrameSentAndRaisesAFailure) {
  for (const int failAt : {-1, 3}) {
    TRunControl control;
    std::vector<int64_t> seen;
    TFrameStage stage(
        [&](AVFrame* frame) {
          if (frame && frame->pts == failAt) throw FFmpegException("disk full");
          std::this_thread::sleep_for(2ms);
          seen.push_back(frame ? frame->pts : kEnd);
        },
        4, control);
    std::string failure;
    try {
      for (int64_t pts = 0; pts < 10; ++pts) stage.Send(*FrameAt(pts));
      stage.Drain();
    } catch (const FFmpegException& error) {
      failure = error.what();
    }
    if (failAt < 0) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(seen.size(), 10u) << "every frame sent is worked on, the end not yet";
      stage.Finish();
      EXPECT_EQ(seen.back(), kEnd);
    } else {
      EXPECT_EQ(failure, "disk full");
    }
  }
}

// An encoder busy on a picture with a full queue behind it: a stop releases
// the waiting producer before that picture is done, drops what is queued,
// and the encoder still gets its end.
TEST(FrameStage, AStopDropsQueuedFramesAndKeepsTheEnd) {
  TRunControl control;
  std::vector<int64_t> seen;
  std::promise<void> busy, resume;
  const std::shared_future<void> resumed = resume.get_future().share();
  TFrameStage stage(
      [&](AVFrame* frame) {
        seen.push_back(frame ? frame->pts : kEnd);
        if (frame && frame->pts == 0) {
          busy.set_value();
          resumed.wait();
        }
      },
      4, control);
  auto producer = std::async(std::launch::async, [&] {
    for (int64_t pts = 0; pts < 50; ++pts) stage.Send(*FrameAt(pts));
  });
  busy.get_future().wait();
  control.RequestStop();
  const bool released = producer.wait_for(10s) == std::future_status::ready;
  resume.set_value();
  ASSERT_TRUE(released) << "producer left waiting on the full queue";
  stage.Finish();
  EXPECT_EQ(seen, (std::vector<int64_t>{0, kEnd}));
}

// Abort stops the work where it stands: what is queued is never worked on
// and no end follows. Each picture's work is slow, so a stage that worked
// through its queue would count all of them.
TEST(FrameStage, AbortDropsWhatIsQueuedAndEndsAtOnce) {
  constexpr int kQueued = 8;
  TRunControl control;
  std::atomic<int> worked{0};
  std::atomic<bool> endSeen{false};
  TFrameStage stage(
      [&](AVFrame* frame) {
        if (!frame) endSeen = true;
        std::this_thread::sleep_for(50ms);
        ++worked;
      },
      kQueued, control);
  for (int64_t pts = 0; pts < kQueued; ++pts) stage.Send(*FrameAt(pts));
  stage.Abort();
  EXPECT_LT(worked, kQueued);
  EXPECT_FALSE(endSeen);
}

}  // namespace
}  // namespace kx
