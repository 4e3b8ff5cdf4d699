/*
 * Builds and applies a title's picture effects. The constructor turns each watermark item into a
 * placed overlay with its own position, opacity and inclusive range of seconds. Items are dropped
 * when their range is inverted, their picture cannot be read, their picture has no size or their
 * alpha is zero, so the apply loops need no further checks. Both Apply forms run the colours first
 * and then the overlays in list order. The planar form rebuilds every overlay's planar version
 * whenever the picture layout changes. TTaskEffects holds one hook per task, found by task index.
 */
#include "edit/frame_effects.h"

#include <algorithm>
#include <exception>

extern "C" {
#include <libavutil/log.h>
}

#include "base/time_units.h"
#include "edit/watermark_render.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {

TFrameEffects::TFrameEffects(const TlvFilesRecord& rec, std::int64_t partStartUs)
    : colors_(rec.Brightness, rec.Contrast, rec.Saturation, rec.Exposure), partStartUs_(partStartUs) {
  for (const TWmRec& item : rec.WaterMarks) {
    // An item whose end precedes its start never shows and is skipped before any rendering.
    if (item.EndSec < item.StartSec) continue;
    PlacedOverlay placed;
    placed.StartSec = item.StartSec;
    placed.EndSec = item.EndSec;
    if (item.Kind == kWmText) {
      placed.Picture = RenderTextItem(item);
      placed.Left = item.TextLeft;
      placed.Top = item.TextTop;
      placed.Alpha = item.TextAlpha;
    } else if (item.Kind == kWmImage && !item.ImageFile.empty()) {
      try {
        placed.Picture = LoadPictureItem(item);
      } catch (const std::exception& error) {
        EngineLogFmt(AV_LOG_ERROR, "Watermark left out: %s", error.what());
        // continue skips the push, so one unreadable file drops only its own item.
        continue;
      }
      placed.Left = item.ImageLeft;
      placed.Top = item.ImageTop;
      placed.Alpha = item.ImageAlpha;
    }
    if (placed.Picture.Width > 0 && placed.Picture.Height > 0 && placed.Alpha > 0)
      overlays_.push_back(std::move(placed));
  }
}

bool TFrameEffects::Shows(const PlacedOverlay& placed, std::int64_t ptsUs) const {
  // Example: with partStartUs 60 000 000 and ptsUs 1 500 000 the second is 61, which an item timed
  // 61 … 61 covers.
  const std::int64_t second = WholeSecondsOf(partStartUs_ + ptsUs);
  return placed.StartSec <= second && second <= placed.EndSec;
}

void TFrameEffects::Apply(TBitmap& frame, std::int64_t ptsUs) const {
  colors_.Apply(frame);
  for (const PlacedOverlay& placed : overlays_)
    if (Shows(placed, ptsUs)) BlendBitmap(frame, placed.Picture, placed.Left, placed.Top, placed.Alpha);
}

bool TFrameEffects::Changes(std::int64_t ptsUs) const {
  // False only when the colours are neutral and no overlay covers this frame's second.
  return !colors_.Neutral() ||
         std::any_of(overlays_.begin(), overlays_.end(), [&](const PlacedOverlay& placed) { return Shows(placed, ptsUs); });
}

void TFrameEffects::Apply(TPlanarPicture& picture, std::int64_t ptsUs) {
  if (!colors_.Neutral()) planarColors_.Apply(picture);
  // layout_ holds the layout the planar overlays were last built for; when it changes, every
  // overlay is rebuilt before blending.
  if (!SameLayout(layout_, picture)) {
    for (PlacedOverlay& placed : overlays_)
      placed.Planar = TPlanarOverlay(placed.Picture, placed.Left, placed.Top, placed.Alpha, picture);
    layout_ = picture;
  }
  for (const PlacedOverlay& placed : overlays_)
    if (Shows(placed, ptsUs)) placed.Planar.BlendOnto(picture);
}

TPictureHook* TTaskEffects::Of(int taskIndex) const {
  // Any index out of range, negative ones included, gives nullptr, the same result as a task with
  // no record.
  return taskIndex >= 0 && taskIndex < static_cast<int>(tasks_.size()) ? tasks_[taskIndex].get() : nullptr;
}

}  // namespace kx
