// Time stamps from damaged disc data: which ones the run forgets.
#include "engine/stages/timestamp_check.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// kNone marks a missing stamp, both as input and as the expected value of a forgotten one.
constexpr int64_t kNone = AV_NOPTS_VALUE;
// The cases pair this with the 1/90000 time base passed to ForgetDamagedTimes.
constexpr int64_t kSecond = 90000;  // ticks of the DVD clock

// forgotten is the number of stamps the call is expected to clear, from 0 to 2.
struct StampCase {
  const char* why;
  int64_t pts, dts;
  TTitleSpan span;
  int64_t keptPts, keptDts;
  int forgotten;
};

TEST(ForgetDamagedTimes, KeepsReorderedPicturesAndForgetsWhatCannotBeRight) {
  // The span is in microseconds (2'000'000 for 2 s) while packets carry 90 kHz ticks, so the check
  // compares across two clocks.
  const TTitleSpan title{2'000'000, 32'000'000};  // 2 s to 32 s on the input's clock
  // Tolerances traced: PTS 10800 ticks (0.12 s) past DTS is kept, 8 s past is not; 1.5 s, half a
  // second before the start, is kept, 0 is not.
  const StampCase cases[] = {
      {"a reference picture shown three frames after it is decoded", 10 * kSecond + 10800, 10 * kSecond, title,
       10 * kSecond + 10800, 10 * kSecond, 0},
      {"sound, PTS only", 20 * kSecond, kNone, title, 20 * kSecond, kNone, 0},
      {"half a second of sound before the first picture", 2 * kSecond - kSecond / 2, kNone, title,
       2 * kSecond - kSecond / 2, kNone, 0},
      {"a PTS moved by hours, its DTS intact", 10986 * kSecond, 12 * kSecond, title, kNone, 12 * kSecond, 1},
      {"a PTS moved by seconds within the title", 20 * kSecond, 12 * kSecond, title, kNone, 12 * kSecond, 1},
      {"both moved out of the title", 38449 * kSecond, 63246 * kSecond, title, kNone, kNone, 2},
      {"a PTS-only header moved past the end", 40 * kSecond, 40 * kSecond, title, kNone, kNone, 2},
      {"before the title's start", 0, 0, title, kNone, kNone, 2},
      {"no span known: only PTS against DTS", 40 * kSecond, 40 * kSecond, TTitleSpan{}, 40 * kSecond,
       40 * kSecond, 0},
      {"no time stamps at all", kNone, kNone, title, kNone, kNone, 0},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Value-initialized, so only pts and dts differ between cases.
    AVPacket packet{};
    packet.pts = c.pts;
    packet.dts = c.dts;
    // The return value counts the stamps reset to kNone in place.
    EXPECT_EQ(ForgetDamagedTimes(packet, AVRational{1, 90000}, c.span), c.forgotten);
    EXPECT_EQ(packet.pts, c.keptPts);
    EXPECT_EQ(packet.dts, c.keptDts);
  }
}

}  // namespace
}  // namespace kx
