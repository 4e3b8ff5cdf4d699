// The frame-rate sync rule: how many copies of a picture go to the encoder.
#include "engine/stages/video_sync.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct SyncCase {
  int option;                   // the "vsync" value
  bool containerTakesVariable;  // the output format's AVFMT_VARIABLE_FPS
  double deltaFrames;
  int64_t frames;
  bool resync;
};

TEST(FramesToEmit, DuplicatesDropsAndMovesByMode) {
  const SyncCase cases[] = {
      // Constant rate: on time or a little off, one picture.
      {1, false, 0.0, 1, false},
      {1, false, 1.1, 1, false},
      {1, false, -1.1, 1, false},
      // A gap is filled: the picture is sent as often as frames are missing.
      {1, false, 1.2, 1, false},
      {1, false, 1.6, 2, false},
      {1, false, 4.4, 4, false},
      // Too late for its place: dropped.
      {1, false, -1.2, 0, false},
      {1, true, -3.0, 0, false},  // a set mode ignores the container
      // Variable rate: no duplicates; ahead moves the output to the picture.
      {2, false, 0.6, 1, false},
      {2, false, 0.7, 1, true},
      {2, false, 40.0, 1, true},
      {2, false, -0.5, 1, false},
      {2, false, -0.6, 0, false},
      {2, false, -2.0, 0, false},
      // Automatic: variable where the container takes it, else constant.
      {-1, true, 3.0, 1, true},
      {-1, true, -0.6, 0, false},
      {-1, false, 3.0, 3, false},
      {-1, false, -0.6, 1, false},
      {-7, false, 3.0, 3, false},  // any negative number is automatic
      // Passthrough: every picture once, at its own time, however far off.
      {0, false, 100.0, 1, true},
      {0, true, -100.0, 1, true},
      {5, false, 3.0, 3, false},  // other numbers: constant rate
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "vsync " << c.option << (c.containerTakesVariable ? ", variable container" : "")
                                    << ", delta " << c.deltaFrames);
    const TFramesToEmit emit =
        FramesToEmit(c.deltaFrames, EffectiveSync(VideoSyncOf(c.option), c.containerTakesVariable));
    EXPECT_EQ(emit.frames, c.frames);
    EXPECT_EQ(emit.resync, c.resync);
  }
}

}  // namespace
}  // namespace kx
