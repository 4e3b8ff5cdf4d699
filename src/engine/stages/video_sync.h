#pragma once
// The frame-rate sync rule: how many copies of a picture the encoder gets,
// from how far its time lies from the next output frame. Pure; the picture
// stage applies it (video_out.cpp).
#include <cstdint>

namespace kx {

// The "vsync" option: -1 automatic, 0 passthrough, 1 constant, 2 variable rate.
enum class VideoSync {
  Auto = -1,         // constant rate, variable where the container takes it
  Passthrough = 0,   // every picture once, at its own time
  ConstantRate = 1,  // gaps filled by duplicates, pictures too early dropped
  VariableRate = 2,  // gaps kept: the output jumps to the picture's time
};

// The option's number as a mode; as before, any other positive number is a
// constant rate and any negative one automatic.
VideoSync VideoSyncOf(int number);

// Auto made concrete for a container that does or does not take variable rates.
VideoSync EffectiveSync(VideoSync mode, bool containerTakesVariableRate);

struct TFramesToEmit {
  int64_t frames = 1;   // copies to send: 0 drops the picture, more duplicate it
  bool resync = false;  // the next output frame moves to the picture's own time
  // The picture's time lies past the title's end: a damaged time stamp. It
  // is sent once where the output stands, so the file never outgrows the title.
  bool beyondTitle = false;
};

// `deltaFrames`: the picture's time minus the next output frame, in frames;
// `framesLeft`: frames from the next output frame to the title's end
// (INT64_MAX when unknown). `mode` is never Auto here (EffectiveSync).
TFramesToEmit FramesToEmit(double deltaFrames, VideoSync mode, int64_t framesLeft);

}  // namespace kx
