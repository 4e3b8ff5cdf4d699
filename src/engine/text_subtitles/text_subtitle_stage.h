#pragma once
// The captions of one DVD subtitle stream read as text, on a thread of
// their own. Reading a caption takes tens of milliseconds, which the run's
// thread (reading and decoding for every stage) should not wait for at each
// subpicture; the stage keeps up easily, as captions come seconds apart.
//
//   run thread ──subpicture as a picture to read──▶ caption stage ──▶ sink
//   (decodes, makes the picture: cheap)              (reads, times)   (text
//                                                                      stream,
//                                                                      .srt)
//
// The queue is bounded and the run waits when it is full: a conversion
// drops no caption. Each caption reaches the sink once its end is known, in
// order (caption_timeline.h). Stop and failure as stage.h: after a stop the
// queued subpictures are dropped and the caption held is still given.
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/component/run_control.h"
#include "engine/stages/stage.h"
#include "engine/text_subtitles/caption_timeline.h"
#include "engine/text_subtitles/subpicture_image.h"
#include "engine/text_subtitles/text_recognizer.h"

namespace kx {

class TTextSubtitleStage {
 public:
  // Stage thread; may throw (the failure reaches the run as a stage's does).
  using Sink = std::function<void(const TTimedCaption& caption)>;

  TTextSubtitleStage(std::unique_ptr<TTextRecognizer> recognizer, TCaptionTimeline timeline, Sink sink,
                     const TRunControl& control);

  // Run thread: a decoded subpicture; `ptsUs` is its time on the input's time line.
  void Take(const AVSubtitle& subtitle, int64_t ptsUs);
  // Run thread: the input's time line ended at `lastUs`; waits until the
  // last caption is given. Raises the stage's failure.
  void Finish(int64_t lastUs);
  // Any thread but the stage's: drops what is queued and ends the thread.
  void Abort() { stage_.Abort(); }

 private:
  struct Item {
    int64_t startUs;
    std::optional<int64_t> endUs;
    TOcrImage image;  // empty: the subpicture clears the screen
  };
  void Work(Item* item);

  std::unique_ptr<TTextRecognizer> recognizer_;
  TCaptionTimeline timeline_;
  Sink sink_;
  int64_t lastUs_ = INT64_MAX;  // set before the end is queued, read by the stage at the end
  // The stage's: captions read and how long reading them took.
  int captionsRead_ = 0;
  std::chrono::steady_clock::duration readingTime_{};
  TStage<Item> stage_;  // last: its thread starts once everything above is made
};

}  // namespace kx
