#pragma once
// The effects of one title on its converted frames: colour adjustments,
// then the watermark items whose seconds cover the frame, in list order.
//
// Built on the main thread before the run from the title's job record;
// afterwards it keeps no reference to the record, so the task's worker may
// apply it while the window touches the records. The BGR Apply only reads;
// the planar one fills caches and is for one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/title_job.h"
#include "edit/colour_adjustment.h"
#include "edit/overlay_blend.h"
#include "edit/planar_colours.h"
#include "edit/planar_overlay.h"
#include "engine/component/picture_hook.h"

namespace kx {

class TFrameEffects : public TPictureHook {
 public:
  // Renders the texts and loads the pictures. An item whose picture cannot
  // be read is left out, with an error in the log; the others still apply.
  // `partStartUs`: where the converted part begins in the title.
  TFrameEffects(const TlvFilesRecord& rec, std::int64_t partStartUs);
  TFrameEffects(const TFrameEffects&) = delete;
  TFrameEffects& operator=(const TFrameEffects&) = delete;

  // Any thread; `ptsUs` is the frame's time in the converted part. Items are
  // timed in the title's seconds, as the watermark dialog shows them: the
  // frame's second is its title time in µs / 1 000 000, truncated toward zero.
  void Apply(TBitmap& frame, std::int64_t ptsUs) const;

  // The same on the decoded picture, on the task's picture stage: the
  // colours through TPlanarColours, the overlays made ready for the
  // pictures' layout at the first picture (and again should it change).
  bool Changes(std::int64_t ptsUs) const override;
  void Apply(TPlanarPicture& picture, std::int64_t ptsUs) override;
  void ApplyBgr(TBitmap& picture, std::int64_t ptsUs) override { Apply(picture, ptsUs); }

 private:
  struct PlacedOverlay {
    TOverlay Picture;
    int Left = 0, Top = 0, Alpha = 0;
    int StartSec = 0, EndSec = 0;  // both inclusive
    TPlanarOverlay Planar;         // for `layout_`
  };
  bool Shows(const PlacedOverlay& placed, std::int64_t ptsUs) const;

  TColorAdjustment colors_;
  std::int64_t partStartUs_ = 0;  // where the converted part begins in the title
  std::vector<PlacedOverlay> overlays_;
  TPlanarColours planarColors_{colors_};
  TPlanarPicture layout_;  // of the pictures the planar overlays are ready for
};

// The effects of every task of a run, found through the task's row.
class TTaskEffects {
 public:
  // Main thread, before the run starts: entry i of `taskRows` is the row of
  // task i and entry i of `partStartsUs` where its converted part begins in
  // its title; `recordOf` gives a row's job record (nullptr: none). Replaces
  // what an earlier run prepared.
  template <class RecordOf>
  void Prepare(const std::vector<int>& taskRows, const std::vector<std::int64_t>& partStartsUs, RecordOf recordOf) {
    tasks_.clear();
    for (size_t i = 0; i < taskRows.size(); ++i) {
      const TlvFilesRecord* rec = recordOf(taskRows[i]);
      const std::int64_t partStartUs = i < partStartsUs.size() ? partStartsUs[i] : 0;
      tasks_.push_back(rec != nullptr ? std::make_unique<TFrameEffects>(*rec, partStartUs) : nullptr);
    }
  }

  // The picture hook of task `taskIndex` (null: none prepared), used by that
  // task's worker alone until the next Prepare.
  TPictureHook* Of(int taskIndex) const;

 private:
  std::vector<std::unique_ptr<TFrameEffects>> tasks_;
};

}  // namespace kx
