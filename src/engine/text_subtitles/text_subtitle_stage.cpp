#include "engine/text_subtitles/text_subtitle_stage.h"

#include <utility>

#include "engine/support/ffmpeg_logger.h"

namespace kx {
namespace {

// Captions come seconds apart; a long queue only matters when several come
// at once (a scene of short lines) while the stage still reads the first.
constexpr size_t kQueuedSubpictures = 32;

}  // namespace

TTextSubtitleStage::TTextSubtitleStage(std::unique_ptr<TTextRecognizer> recognizer, TCaptionTimeline timeline,
                                       Sink sink, const TRunControl& control)
    : recognizer_(std::move(recognizer)),
      timeline_(timeline),
      sink_(std::move(sink)),
      stage_([this](Item* item) { Work(item); }, kQueuedSubpictures, control) {}

void TTextSubtitleStage::Take(const AVSubtitle& subtitle, int64_t ptsUs) {
  Item item{ptsUs + int64_t{subtitle.start_display_time} * 1000, std::nullopt, SubpictureForOcr(subtitle)};
  // 0 and all ones: the subpicture names no end of its own.
  if (const uint32_t end = subtitle.end_display_time; end != 0 && end != UINT32_MAX)
    item.endUs = ptsUs + int64_t{end} * 1000;
  stage_.Send(std::move(item));
}

void TTextSubtitleStage::Finish(int64_t lastUs) {
  lastUs_ = lastUs;
  stage_.Finish();
}

void TTextSubtitleStage::Work(Item* item) {
  if (item == nullptr) {
    if (const auto caption = timeline_.End(lastUs_)) sink_(*caption);
    if (captionsRead_ > 0) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(readingTime_).count();
      EngineLogFmt(AV_LOG_INFO, "Text of %d subtitle pictures read in %lld ms (%lld ms each)", captionsRead_,
                   static_cast<long long>(ms), static_cast<long long>(ms / captionsRead_));
    }
    return;
  }
  std::string text;
  if (!item->image.Empty()) {
    const auto started = std::chrono::steady_clock::now();
    text = recognizer_->Read(item->image);
    readingTime_ += std::chrono::steady_clock::now() - started;
    ++captionsRead_;
  }
  if (const auto caption = timeline_.Next(item->startUs, item->endUs, std::move(text))) sink_(*caption);
}

}  // namespace kx
