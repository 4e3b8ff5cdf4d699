// Decoded pictures to the video encoder: the deinterlacer, subtitle burning
// and the hooks (picture_preprocessor.h), the filter graph, frame-rate sync
// by duplicating or dropping, and the pictures handed to the encode stage.
// The picture stage's thread, but for preview offers (encode stages).
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include "engine/component/preview_lock.h"
#include "engine/stages/deinterlacer.h"
#include "engine/stages/picture_preprocessor.h"
#include "engine/stages/subtitle_burner.h"
#include "engine/stages/transcode_run.h"
#include "engine/stages/video_out.h"
#include "engine/stages/video_sync.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {

// Display aspect to sample aspect: SAR = DAR * height / width. Example: 16/9 on 720x576 gives
// 1.4222, which av_d2q with a limit of 255 makes 64/45. Without a size, a 4:3 pixel grid is
// assumed (DAR * 3/4). A non-positive or NaN aspect answers 0/1.
AVRational SampleAspect(double displayAspect, int width, int height) {
  if (!(displayAspect > 0)) return AVRational{0, 1};
  return av_d2q(width > 0 && height > 0 ? displayAspect * height / width : displayAspect * 3 / 4, 255);
}

// A null item drains the graph of every encoded video output and ends its encode stage. Otherwise
// the item's picture is processed; failing that, a subtitle goes to the stream's burner; and when
// neither applies, the deinterlacer is ended so that its held pictures reach PictureOut.
void TTranscodeRun::WorkOnPicture(TPicturePreprocessor& preprocessor, TPictureItem* item) {
  if (item == nullptr) {
    for (TOutputStream* ost : outputStreams_)
      if (ost->encodingNeeded && ost->type == AVMEDIA_TYPE_VIDEO) FlushVideo(*ost);
    return;
  }
  TInputStream& ist = inputStreams_[item->stream];
  if (item->picture)
    ProcessPicture(preprocessor, item->stream, *item->picture);
  else if (item->subtitle && ist.burner)
    ist.burner->Take(*item->subtitle, item->subtitlePtsUs);
  else if (ist.deinterlacer)
    ist.deinterlacer->End([&](AVFrame& picture) { PictureOut(preprocessor, item->stream, picture); });
}

void TTranscodeRun::ProcessPicture(TPicturePreprocessor& preprocessor, int streamIndex, AVFrame& decoded) {
  TInputStream& ist = inputStreams_[streamIndex];
  if (ist.deinterlacer)
    ist.deinterlacer->Push(decoded, [&](AVFrame& picture) { PictureOut(preprocessor, streamIndex, picture); });
  else
    PictureOut(preprocessor, streamIndex, decoded);
}

void TTranscodeRun::PictureOut(TPicturePreprocessor& preprocessor, int streamIndex, AVFrame& decoded) {
  // The count grows for every picture leaving the deinterlacer, including those outside the time
  // window, and this number goes to the hooks and the previews.
  const int frameNumber = ++decodedPictures_;
  const int64_t ptsUs = decoded.pts;
  if (ptsUs < StartUs() || ptsUs >= EndUs()) return;
  AVFrame* picture = &decoded;
  const int burnSource = inputStreams_[streamIndex].burnSource;
  preprocessor.Apply(picture, ptsUs, frameNumber, burnSource >= 0 ? inputStreams_[burnSource].burner.get() : nullptr);
  // The time is written back after Apply, so whatever picture the preprocessor leaves carries the
  // decoded picture's time.
  picture->pts = ptsUs;
  for (TOutputStream* ost : outputStreams_)
    if (ost->source == streamIndex && ost->active && ost->encodingNeeded) VideoOut(*ost, picture);
}

void TTranscodeRun::VideoOut(TOutputStream& ost, AVFrame* picture) {
  TVideoOut& video = *ost.video;
  // On a change of size or format, the old graph is ended and drained first, so its held pictures
  // are encoded before the new one and the order stays intact.
  if (video.graph.Differs(*picture)) {
    const TInputStream& ist = inputStreams_[ost.source];
    const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture->format));
    EngineLogFmt(AV_LOG_QUIET, "Input Stream #%d.%d frame size changed to %dx%d, %s", ist.fileIndex,
                 ist.stream->index, picture->width, picture->height, format != nullptr ? format : "none");
    // The pictures the old graph holds back belong before this one.
    video.graph.PushEnd();
    EncodeFiltered(ost);
    video.graph.Build(video.spec, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                      picture->sample_aspect_ratio);
  }
  video.graph.Push(*picture);
  EncodeFiltered(ost);
}

void TTranscodeRun::EncodeFiltered(TOutputStream& ost) {
  AVFrame& filtered = *ost.video->filtered;
  while (ost.video->graph.Pull(filtered)) {
    EncodeVideo(ost, &filtered, filtered.pts);
    av_frame_unref(&filtered);
  }
}

void TTranscodeRun::EncodeVideo(TOutputStream& ost, AVFrame* picture, int64_t srcUs) {
  TVideoOut& video = *ost.video;
  AVCodecContext& enc = *ost.encoder;
  // Source time since the start in encoder frames. Example: 2,000,000 µs at 1/25 gives 50,
  // compared with syncPos, the next output frame index.
  const double position = (srcUs - StartUs()) / 1e6 / av_q2d(enc.time_base);
  const bool variableRate = env_.outputs[ost.fileIndex]->ctx->oformat->flags & AVFMT_VARIABLE_FPS;
  const TFramesToEmit emit = FramesToEmit(position - video.syncPos,
                                          EffectiveSync(env_.settings.videoSync, variableRate), FramesLeft(ost));
  if (emit.resync) video.syncPos = std::llrint(position);
  if (emit.beyondTitle) ++damagedTimestamps_;
  int64_t frames = emit.frames;
  // No frame counts a drop; n frames count n-1 duplicates; both mark the progress line for an
  // update.
  if (frames == 0) {
    ++dropped_;
    dupDropChanged_ = true;
    if (env_.settings.verbose > 2) EngineLog(AV_LOG_VERBOSE, "*** drop!");
  } else if (frames > 1) {
    duplicated_ += static_cast<int>(frames - 1);
    dupDropChanged_ = true;
    if (env_.settings.verbose > 2) EngineLogFmt(AV_LOG_VERBOSE, "*** %d dup!", static_cast<int>(frames - 1));
  }
  // The count is capped by what the frame limit still allows; a zero or negative cap sends
  // nothing.
  frames = std::min<int64_t>(frames, env_.settings.maxVideoFrames - ost.framesWritten);
  // With a motion-estimation threshold the encoder keeps the source's picture types.
  if (env_.settings.meThreshold == 0) picture->pict_type = AV_PICTURE_TYPE_NONE;
  picture->sample_aspect_ratio = enc.sample_aspect_ratio;
  if (env_.settings.topFieldFirst >= 0) picture->top_field_first = env_.settings.topFieldFirst;
  // "sameq" keeps the quantiser the decoder found (carried in the picture's quality).
  if ((enc.flags & AV_CODEC_FLAG_QSCALE) && !(ost.sourceQuality && picture->quality > 0))
    picture->quality = enc.global_quality;
  // Copies take consecutive pts from syncPos, and a stop request is checked only between copies,
  // so the first copy is always sent.
  for (int64_t i = 0; i < frames; ++i) {
    if (i > 0 && control_->StopRequested()) return;
    picture->pts = video.syncPos;
    stages_.EncoderOf(ost).Send(*picture);
    ++video.syncPos;
    ++ost.framesWritten;
  }
}

// Example: a title end of 10 s with a start of 0 at 1/25 rounds up to 250 frames; with syncPos at
// 240, 10 are left.
int64_t TTranscodeRun::FramesLeft(const TOutputStream& ost) const {
  const int64_t titleEndUs = std::min(inputFiles_[inputStreams_[ost.source].fileIndex].titleEndUs, EndUs());
  if (titleEndUs == INT64_MAX) return INT64_MAX;
  const AVRational timeBase = ost.encoder->time_base;
  return av_rescale_q_rnd(titleEndUs - StartUs(), AV_TIME_BASE_Q, timeBase, AV_ROUND_UP) - ost.video->syncPos;
}

void TTranscodeRun::HoldForPreview(TOutputStream& ost, const AVFrame& picture) {
  constexpr int64_t kPreviewIntervalUs = 100000;
  std::deque<FramePtr>& held = ost.video->previewHeld;
  // With the preview off, held pictures are released, and none are kept until it is turned on
  // again.
  if (env_.previewFlags.load() == 0) return held.clear();
  const AVRational timeBase = ost.encoder->time_base;
  // At most one picture is kept per 100 ms of stream time, as a reference rather than a copy.
  if (!held.empty() && av_rescale_q(picture.pts - held.back()->pts, timeBase, AV_TIME_BASE_Q) < kPreviewIntervalUs)
    return;
  FramePtr kept = NewFrame();
  if (kept && av_frame_ref(kept.get(), &picture) >= 0) held.push_back(std::move(kept));
}

void TTranscodeRun::OfferCodedPicture(TOutputStream& ost, int64_t codedUs) {
  std::deque<FramePtr>& held = ost.video->previewHeld;
  const AVRational timeBase = ost.encoder->time_base;
  FramePtr coded;
  // Every held picture up to the coded time is dropped, and only the newest of them is offered.
  while (!held.empty() && av_rescale_q(held.front()->pts, timeBase, AV_TIME_BASE_Q) <= codedUs) {
    coded = std::move(held.front());
    held.pop_front();
  }
  if (coded) OfferPreview(*coded, av_rescale_q(coded->pts, timeBase, AV_TIME_BASE_Q));
}

void TTranscodeRun::OfferPreview(const AVFrame& picture, int64_t ptsUs) {
  if (env_.previewFlags.load() == 0) return;
  // Several video outputs offer from their own stages; one at a time.
  std::lock_guard offering(previewMutex_);
  const int64_t now = av_gettime_relative();
  // Offers from all outputs share one wall-clock limit of one per 100 ms; previewOffered_ lets the
  // very first offer through.
  if (previewOffered_ && now - lastPreviewUs_ <= 100000) return;
  lastPreviewUs_ = now;
  previewOffered_ = true;
  // The lock covers the flags and the conversion, never the callback: the
  // owner takes it on the main thread while a callback may wait for that thread.
  int flags = 0;
  {
    std::lock_guard lock(PreviewLock());
    flags = env_.previewFlags.load();
    // The bitmap callback wins when both flags are set and it exists; otherwise the window flag is
    // used.
    const int wanted = (flags & kPreviewBitmapFlag) && callbacks_.previewBitmap ? kPreviewBitmapFlag
                       : (flags & kPreviewWindowFlag)                          ? kPreviewWindowFlag
                                                                               : 0;
    if (wanted == 0) return;
    if (!previewConverter_.ToBitmap(picture, previewBitmap_)) {
      EngineLog(AV_LOG_ERROR, "Cannot initialize the toRGB conversion context");
      // Only the chosen flag is cleared, so a failed conversion is not retried for every picture.
      env_.previewFlags.fetch_and(~wanted);
      return;
    }
    flags = wanted;
  }
  if (flags == kPreviewBitmapFlag) {
    callbacks_.previewBitmap(previewBitmap_, ptsUs, decodedPictures_.load());
  } else if (!callbacks_.previewWindow || !callbacks_.previewWindow(previewBitmap_, ptsUs, decodedPictures_.load())) {
    std::lock_guard lock(PreviewLock());
    env_.previewFlags.fetch_and(~kPreviewWindowFlag);
  }
}

void TTranscodeRun::FlushVideo(TOutputStream& ost) {
  ost.video->graph.PushEnd();
  EncodeFiltered(ost);
  // The stage is ended only after the graph is drained, so the last filtered pictures reach the
  // encoder first.
  stages_.EncoderOf(ost).End();
}

}  // namespace kx
