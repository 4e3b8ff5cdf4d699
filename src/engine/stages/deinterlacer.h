#pragma once
// Deinterlacing of one decoded video stream, before anything else is done to
// its pictures. The decoder flags every picture (MPEG-2 says it per picture),
// so only pictures flagged interlaced are deinterlaced, one picture out per
// picture in; progressive ones pass unchanged, which keeps film titles and
// progressive discs as they are. Worker thread.
#include <functional>

#include "engine/support/av_holders.h"
#include "engine/stages/video_filter_graph.h"

namespace kx {

class TDeinterlacer {
 public:
  using Deliver = std::function<void(AVFrame& picture)>;
  // Takes the picture (pts in microseconds). The filter looks one picture
  // ahead, so `deliver` gets the pictures before this one that are ready.
  void Push(AVFrame& picture, const Deliver& deliver);
  // The end of the stream: delivers the picture still held back. A later
  // Push starts afresh.
  void End(const Deliver& deliver);

 private:
  void Drain(const Deliver& deliver);

  TVideoFilterGraph graph_;
  bool open_ = false;
  FramePtr out_ = NewFrame();
};

}  // namespace kx
