#include "edit/trim_markers.h"

#include <algorithm>
#include <cmath>

namespace kx {

void TTrimMarkers::SetGeometry(int markSpanPx, int startWidthPx, int endWidthPx) {
  markSpanPx_ = std::max(markSpanPx, 0);
  startWidthPx_ = startWidthPx;
  endWidthPx_ = endWidthPx;
  ShowRange(rangeStartSec_, rangeEndSec_);
}

void TTrimMarkers::SetTitle(std::int64_t titleSec) {
  titleSec_ = std::max<std::int64_t>(titleSec, 0);
  grabbed_ = TrimMarker::None;
  ShowRange(0, titleSec_);
}

void TTrimMarkers::ShowRange(std::int64_t startSec, std::int64_t endSec) {
  rangeEndSec_ = std::clamp<std::int64_t>(endSec, 0, titleSec_);
  rangeStartSec_ = std::clamp<std::int64_t>(startSec, 0, rangeEndSec_);
  leftMarkX_ = MarkAt(rangeStartSec_);
  rightMarkX_ = MarkAt(rangeEndSec_);
}

// Rounded both ways: with more pixels than seconds a second's marker reads
// back as that second.
std::int64_t TTrimMarkers::SecondsAt(int markPx) const {
  if (!Known()) return 0;
  return std::llround(static_cast<double>(markPx) * titleSec_ / markSpanPx_);
}

int TTrimMarkers::MarkAt(std::int64_t sec) const {
  if (!Known()) return 0;
  return static_cast<int>(std::llround(static_cast<double>(sec) * markSpanPx_ / titleSec_));
}

// The pointer holds the marker by its middle; up to half a picture beyond
// either end of the span still reaches that end.
int TTrimMarkers::MarkUnder(int x, int widthPx) const {
  return std::clamp(x - (widthPx + 1) / 2, 0, markSpanPx_);
}

void TTrimMarkers::MoveStart(int markPx) {
  leftMarkX_ = std::min(markPx, rightMarkX_);
  rangeStartSec_ = std::min(SecondsAt(leftMarkX_), rangeEndSec_);
}

void TTrimMarkers::MoveEnd(int markPx) {
  rightMarkX_ = std::max(markPx, leftMarkX_);
  rangeEndSec_ = std::max(SecondsAt(rightMarkX_), rangeStartSec_);
}

TrimMarker TTrimMarkers::Press(int x) {
  grabbed_ = TrimMarker::None;
  if (!Known() || x < 0) return TrimMarker::None;
  const double middle = (rightMarkX_ - leftMarkX_) / 2.0 + leftMarkX_;
  // A press on a marker's picture only takes hold of it: on a title longer
  // in seconds than the bar in pixels, moving it there could shift it.
  if (x <= middle) {
    if (x < leftMarkX_ || x >= leftMarkX_ + startWidthPx_) MoveStart(MarkUnder(x, startWidthPx_));
    grabbed_ = TrimMarker::Start;
  } else {
    if (x < rightMarkX_ || x >= rightMarkX_ + endWidthPx_) MoveEnd(MarkUnder(x, endWidthPx_));
    grabbed_ = TrimMarker::End;
  }
  return grabbed_;
}

TrimMarker TTrimMarkers::Drag(int x) {
  if (!Known() || grabbed_ == TrimMarker::None) return TrimMarker::None;
  const std::int64_t width = rangeEndSec_ - rangeStartSec_;
  if (grabbed_ == TrimMarker::Start) {
    const int mark = MarkUnder(x, startWidthPx_);
    const std::int64_t latest = std::max(rangeEndSec_ - kNarrowestDragSec, rangeStartSec_);
    if (SecondsAt(mark) <= latest)
      MoveStart(mark);
    else if (width >= kNarrowestDragSec)
      ShowRange(latest, rangeEndSec_);
  } else {
    const int mark = MarkUnder(x, endWidthPx_);
    const std::int64_t earliest = std::min(rangeStartSec_ + kNarrowestDragSec, rangeEndSec_);
    if (SecondsAt(mark) >= earliest)
      MoveEnd(mark);
    else if (width >= kNarrowestDragSec)
      ShowRange(rangeStartSec_, earliest);
  }
  return grabbed_;
}

void TTrimMarkers::Step(TrimMarker marker, std::int64_t deltaSec) {
  if (!Known()) return;
  if (marker == TrimMarker::Start)
    ShowRange(std::min(rangeStartSec_ + deltaSec, rangeEndSec_), rangeEndSec_);
  else if (marker == TrimMarker::End)
    ShowRange(rangeStartSec_, std::max(rangeEndSec_ + deltaSec, rangeStartSec_));
}

}  // namespace kx
