// The frame-rate sync rule: how many copies of a picture go to the encoder.
#include "engine/stages/video_sync.h"

#include <gtest/gtest.h>

#include <climits>

namespace kx {
namespace {

constexpr int64_t kUnknown = INT64_MAX;

struct SyncCase {
  int option;                   // the "vsync" value
  bool containerTakesVariable;  // the output format's AVFMT_VARIABLE_FPS
  double deltaFrames;
  int64_t framesLeft;  // to the title's end
  int64_t frames;
  bool resync;
  bool beyondTitle = false;
};

TEST(FramesToEmit, DuplicatesDropsAndMovesByMode) {
  const SyncCase cases[] = {
      // Constant rate: on time or a little off, one picture.
      {1, false, 0.0, kUnknown, 1, false},
      {1, false, 1.1, kUnknown, 1, false},
      {1, false, -1.1, kUnknown, 1, false},
      // A gap is filled: the picture is sent as often as frames are missing.
      {1, false, 1.2, kUnknown, 1, false},
      {1, false, 1.6, kUnknown, 2, false},
      {1, false, 4.4, kUnknown, 4, false},
      // Too late for its place: dropped.
      {1, false, -1.2, kUnknown, 0, false},
      {1, true, -3.0, kUnknown, 0, false},  // a set mode ignores the container
      // Variable rate: no duplicates; ahead moves the output to the picture.
      {2, false, 0.6, kUnknown, 1, false},
      {2, false, 0.7, kUnknown, 1, true},
      {2, false, 40.0, kUnknown, 1, true},
      {2, false, -0.5, kUnknown, 1, false},
      {2, false, -0.6, kUnknown, 0, false},
      {2, false, -2.0, kUnknown, 0, false},
      // Automatic: variable where the container takes it, else constant.
      {-1, true, 3.0, kUnknown, 1, true},
      {-1, true, -0.6, kUnknown, 0, false},
      {-1, false, 3.0, kUnknown, 3, false},
      {-1, false, -0.6, kUnknown, 1, false},
      {-7, false, 3.0, kUnknown, 3, false},  // any negative number is automatic
      // Passthrough: every picture once, at its own time, however far off.
      {0, false, 100.0, kUnknown, 1, true},
      {0, true, -100.0, kUnknown, 1, true},
      {5, false, 3.0, kUnknown, 3, false},  // other numbers: constant rate
      // The title's end bounds every mode: a picture timed hours past it (a
      // damaged time stamp) is sent once where the output stands.
      {1, false, 274600.0, 250, 1, false, true},
      {-1, true, 274600.0, 250, 1, false, true},
      {0, false, 274600.0, 250, 1, false, true},
      {1, false, 12.0, 10, 1, false, true},
      {1, false, 11.0, 10, 11, false},  // the last picture may end a frame late
      {1, false, 5.0, 0, 1, false, true},
      {1, false, 1.0, 0, 1, false},
      {2, false, 10.0, 10, 1, true},
      {1, false, -3.0, 250, 0, false},  // late is dropped as ever
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "vsync " << c.option << (c.containerTakesVariable ? ", variable container" : "")
                                    << ", delta " << c.deltaFrames << ", left " << c.framesLeft);
    const TFramesToEmit emit =
        FramesToEmit(c.deltaFrames, EffectiveSync(VideoSyncOf(c.option), c.containerTakesVariable), c.framesLeft);
    EXPECT_EQ(emit.frames, c.frames);
    EXPECT_EQ(emit.resync, c.resync);
    EXPECT_EQ(emit.beyondTitle, c.beyondTitle);
  }
}

}  // namespace
}  // namespace kx
