// The decoder's frame-skip rule: how many of the decoded pictures are
// delivered after the display was late or the decoder got ahead.
#include "player/frame_skip.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct SkipCase {
  const char* name;
  int aheadsFirst;  // full picture queues met before the late pictures
  int lates;
  int aheadsAfter;
  bool reset;
  int deliveredOf100;
};

TEST(FrameSkip, DeliversOnePictureInSkipFactorMany) {
  const SkipCase cases[] = {
      {"on time", 0, 0, 0, false, 100},
      {"one late picture: one in 20 left out", 0, 1, 0, false, 95},
      // 1.05^15 = 2.08: about every other picture.
      {"late for long", 0, 15, 0, false, 48},
      // The factor never drops below 0.95, so a decoder that was far ahead
      // still starts leaving pictures out soon after the display falls behind.
      {"ahead for long, then late", 40, 15, 0, false, 50},
      {"late, then ahead again", 0, 15, 40, false, 100},
      {"late, then a seek", 0, 15, 0, true, 100},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFrameSkip skip;
    for (int i = 0; i < c.aheadsFirst; ++i) skip.Ahead();
    for (int i = 0; i < c.lates; ++i) skip.Late();
    for (int i = 0; i < c.aheadsAfter; ++i) skip.Ahead();
    if (c.reset) skip.Reset();
    int delivered = 0;
    for (int i = 0; i < 100; ++i) delivered += skip.Deliver();
    EXPECT_EQ(delivered, c.deliveredOf100);
  }
}

}  // namespace
}  // namespace kx
