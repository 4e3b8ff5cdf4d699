#pragma once
// Per encoded video stream: the filter graph and the frame-rate sync state.
#include <atomic>
#include <cstdint>

#include "engine/av_holders.h"
#include "engine/video_filter_graph.h"

namespace kx {

// The sample aspect that shows width × height pixels at the display aspect
// (width ÷ height as seen); 0/1 (unknown) when no aspect is given.
AVRational SampleAspect(double displayAspect, int width, int height);

struct TVideoOut {
  TFilterGraphSpec spec;
  TVideoFilterGraph graph;
  int64_t syncPos = 0;  // next output frame, in encoder time-base units
  // The last coded frame's time (µs), written by the encode stage; the
  // preview tells it with the picture.
  std::atomic<int64_t> codedPtsUs{AV_NOPTS_VALUE};
  FramePtr filtered = NewFrame();
};

}  // namespace kx
