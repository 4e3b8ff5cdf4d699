#pragma once
// The encode stage of an output stream: pictures or sound frames, each
// queued by reference (no copy of its data), to an encoder and the muxer
// behind it (stage.h says how ends, stops and failures go).
#include <functional>

#include "engine/support/av_holders.h"
#include "engine/stages/stage.h"

namespace kx {

class TFrameStage : public TStage<FramePtr> {
 public:
  // Runs on the stage thread; null at the end of the stream. May throw.
  using FrameWork = std::function<void(AVFrame* frame)>;

  TFrameStage(FrameWork work, size_t capacity, const TRunControl& control);

  // Producer thread: queues a reference to the frame (see TStage::Send).
  void Send(const AVFrame& frame);
};

}  // namespace kx
