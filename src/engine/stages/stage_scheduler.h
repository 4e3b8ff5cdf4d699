#pragma once
// The threads of a conversion run and how they meet.
//
// The run's own thread (the task's worker) reads the inputs, decodes, does
// the picture work (deinterlacer, subtitle burning, the frame hook, the
// filter graph with crop and scale, frame-rate sync) and the sample work
// (trim, resampling, audio sync), and copies streams. Each frame that is
// ready for an encoder goes to the encode stage of its output stream: a
// thread of its own that encodes and writes the packets. The encoders are
// the largest cost of a conversion and each owns its context alone, so they
// run beside the decoders and beside each other with nothing shared but the
// muxer.
//
// Queues are bounded and the producer waits when one is full: a conversion
// never drops a frame, memory stays at a few pictures per stream, and audio
// and video stay close together, so the muxer's interleaving holds little.
// The muxer of a file is shared by its streams' stages (and by copied and
// subtitle packets written on the run's thread) through the run's muxer
// lock; av_interleaved_write_frame orders the packets by time whoever calls
// it, so each stream's packets are the same as from one thread.
//
// Progress reports and the hook stay on the run's thread, in their old
// order. A preview is offered by the encode stage of its video stream as
// soon as the encoder gives a packet back, with that coded frame's time (the
// run's preview lock keeps two video streams apart). Pause is seen by the run's
// thread between packets and between repeated pictures; a paused run's
// stages finish what is queued and wait. A stop is seen there too and by
// every stage: queued frames are dropped and a producer waiting on a full
// queue gives up, so a stop costs one frame's encoding at most, and the
// encoders' ends are still written (frame_stage.h).
//
// End: FinishAll gives every stage the end of its stream at once (they drain
// in parallel) and waits for them; a stage's failure reaches the run's
// thread at its next Send or at FinishAll. AbortAll (a failed run, and
// always before the encoders are closed) drops what is queued and joins.
#include <memory>
#include <utility>
#include <vector>

#include "engine/stages/frame_stage.h"

namespace kx {

struct TOutputStream;

class TStageScheduler {
 public:
  ~TStageScheduler() { AbortAll(); }

  // Run thread: starts the encode stage of `ost`; `work` runs on its thread.
  void StartEncoder(const TOutputStream& ost, TFrameStage::Work work, size_t capacity, const TRunControl& control);
  // Run thread: the encode stage of `ost` (started before).
  TFrameStage& EncoderOf(const TOutputStream& ost);
  // Run thread: ends every stream, waits for every stage; raises the first failure.
  void FinishAll();
  // Any thread but a stage's; safe twice.
  void AbortAll();

 private:
  std::vector<std::pair<const TOutputStream*, std::unique_ptr<TFrameStage>>> encoders_;
};

}  // namespace kx
