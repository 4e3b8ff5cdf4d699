#pragma once
// Per encoded video stream: the filter graph and the frame-rate sync state.
#include <cstdint>
#include <deque>

#include "engine/support/av_holders.h"
#include "engine/stages/video_filter_graph.h"

namespace kx {

// The sample aspect that shows width × height pixels at the display aspect
// (width ÷ height as seen); 0/1 (unknown) when no aspect is given.
AVRational SampleAspect(double displayAspect, int width, int height);

struct TVideoOut {
  TFilterGraphSpec spec;
  TVideoFilterGraph graph;
  int64_t syncPos = 0;  // next output frame, in encoder time-base units
  FramePtr filtered = NewFrame();
  // Encode stage: pictures sent to the encoder, kept (one per preview
  // interval at most) until it has coded them, so that the preview shows a
  // picture that is in the file, not one the encoder still holds.
  std::deque<FramePtr> previewHeld;
};

}  // namespace kx
