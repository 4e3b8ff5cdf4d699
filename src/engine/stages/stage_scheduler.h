#pragma once
// The threads of a conversion run and how they meet.
//
//   run thread ──pictures──▶ picture stage ──frames──▶ video encode stage(s) ─┐
//   (read, decode)                                                           ├─▶ muxer
//               ──samples──────────────────▶ audio encode stage(s) ──────────┘
//               ──copied and subtitle packets────────────────────────────────┘
//
// The run's own thread (the task's worker) reads the inputs, decodes, does
// the sample work (trim, resampling, audio sync) and copies streams. Every
// decoded picture goes, by reference, to the picture stage: one thread for
// the run that does the picture work of every video input stream in the
// order the pictures were decoded (deinterlacer, subtitle burning, the frame
// hook and the hook libraries, the filter graph with crop and scale,
// frame-rate sync). The hooks, their converters and the writable pictures
// are the stage's own (picture_preprocessor.h), so one thread keeps the
// hooks' calls in picture order as before. The burner's subtitles are
// decoded on the run's thread and handed over in the same queue
// (picture_item.h). Each frame that is ready for an encoder goes
// to the encode stage of its output stream: a thread of its own that
// encodes and writes the packets. The encoders are the largest cost of a
// conversion and each owns its context alone, so they run beside the
// decoders and beside each other with nothing shared but the muxer.
//
// Queues are bounded and the producer waits when one is full: a conversion
// never drops a frame, memory stays at a few pictures per stream, and audio
// and video stay close together, so the muxer's interleaving holds little.
// The muxer of a file is shared by its streams' stages (and by copied and
// subtitle packets written on the run's thread) through the run's muxer
// lock; av_interleaved_write_frame orders the packets by time whoever calls
// it, so each stream's packets are the same as from one thread.
//
// The counts the picture stage keeps (frames written, dropped, duplicated)
// the run's thread reads as atomics for progress and input choice. Where it
// needs the picture work done, it drains the picture stage first
// (DrainPictures): before an input joined to the next takes over the video
// sync positions, and before each packet when a frame-count limit must end
// the loop on the very picture that reaches it.
// Progress reports stay on the run's thread, in their old order. A preview
// is offered by the encode stage of its video stream as soon as the encoder
// gives a packet back, with that coded frame's time (the run's preview lock
// keeps two video streams apart). Pause is seen by the run's thread between
// packets; a paused run's stages finish what is queued and wait. A stop is
// seen there too and by every stage: queued items are dropped and a producer
// waiting on a full queue gives up, so a stop costs one picture's work and
// one frame's encoding at most, and the encoders' ends are still written
// (stage.h).
//
// End: FinishAll ends the picture stage first (its end drains the filter
// graphs into the video encoders and ends their streams), then gives every
// encode stage the end of its stream at once (they drain in parallel) and
// waits for them; a stage's failure reaches its producer at its next Send
// and the run's thread at its next Send, DrainPictures or FinishAll.
// AbortAll (a failed run, and always before the codecs are closed) drops
// what is queued and joins, the picture stage before the encoders it feeds.
#include <memory>
#include <utility>
#include <vector>

#include "engine/stages/frame_stage.h"
#include "engine/stages/picture_item.h"
#include "engine/stages/stage.h"

namespace kx {

struct TOutputStream;

using TPictureStage = TStage<TPictureItem>;

class TStageScheduler {
 public:
  ~TStageScheduler() { AbortAll(); }

  // Run thread: starts the encode stage of `ost`; `work` runs on its thread.
  void StartEncoder(const TOutputStream& ost, TFrameStage::FrameWork work, size_t capacity, const TRunControl& control);
  // Run thread: the encode stage of `ost` (started before).
  TFrameStage& EncoderOf(const TOutputStream& ost);
  // Run thread: starts the picture stage; `work` runs on its thread.
  void StartPictures(TPictureStage::Work work, size_t capacity, const TRunControl& control);
  // Run thread: the picture stage (started before).
  TPictureStage& Pictures();
  // Run thread: waits until the picture stage has done all it was sent (no
  // picture stage: nothing to wait for); raises its failure.
  void DrainPictures();
  // Run thread: ends every stream, waits for every stage; raises the first failure.
  void FinishAll();
  // Any thread but a stage's; safe twice.
  void AbortAll();

 private:
  std::unique_ptr<TPictureStage> pictures_;
  std::vector<std::pair<const TOutputStream*, std::unique_ptr<TFrameStage>>> encoders_;
};

}  // namespace kx
