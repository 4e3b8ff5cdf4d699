#include "engine/stages/video_sync.h"

#include <climits>
#include <cmath>

namespace kx {
namespace {

// A picture more than this behind the next output frame comes too late at
// any rate: its place is taken.
constexpr double kLateFrames = 1.1;
// Variable rate: a picture this far behind is dropped, this far ahead moves
// the output to its time.
constexpr double kVariableRateSlackFrames = 0.6;
// Constant rate: a picture further ahead than this leaves a gap that
// duplicates of it fill.
constexpr double kConstantRateSlackFrames = 1.1;
// A title's last picture may end a little past its playback time, which is
// rounded to frames; further out its time stamp is damaged.
constexpr double kTitleEndSlackFrames = 1.1;

}  // namespace

VideoSync VideoSyncOf(int number) {
  if (number < 0) return VideoSync::Auto;
  if (number == 0) return VideoSync::Passthrough;
  return number == 2 ? VideoSync::VariableRate : VideoSync::ConstantRate;
}

VideoSync EffectiveSync(VideoSync mode, bool containerTakesVariableRate) {
  if (mode != VideoSync::Auto) return mode;
  return containerTakesVariableRate ? VideoSync::VariableRate : VideoSync::ConstantRate;
}

TFramesToEmit FramesToEmit(double deltaFrames, VideoSync mode, int64_t framesLeft) {
  if (framesLeft != INT64_MAX && deltaFrames > static_cast<double>(framesLeft) + kTitleEndSlackFrames)
    return {1, false, true};
  if (mode == VideoSync::Passthrough) return {1, true};
  if (deltaFrames < -kLateFrames) return {0, false};
  if (mode == VideoSync::VariableRate) {
    if (deltaFrames <= -kVariableRateSlackFrames) return {0, false};
    return {1, deltaFrames > kVariableRateSlackFrames};
  }
  if (deltaFrames > kConstantRateSlackFrames) return {std::llrint(deltaFrames), false};
  return {1, false};
}

}  // namespace kx
