#pragma once
// The trim dialog's range bar as two markers: the start and end marker
// pictures at pixel positions on the bar, the whole seconds they stand for,
// and what the left button does to them. No Qt; main thread only.
//
// Pixels: a marker's position is its picture's left edge; MarkSpan (the
// bar's width less the end marker's width) spans the title, so both markers
// map pixels and seconds the same way. The markers never cross.
#include <cstdint>

namespace kx {

enum class TrimMarker { None, Start, End };

class TTrimMarkers {
 public:
  // A drag never makes the range narrower than this (clicks and typed times may).
  static constexpr std::int64_t kNarrowestDragSec = 2;

  // The bar's geometry: MarkSpan in pixels and the marker pictures' widths.
  // The markers keep their seconds and move to the new pixels.
  void SetGeometry(int markSpanPx, int startWidthPx, int endWidthPx);
  // A newly opened title: markers at 0 and at its end (0: no markers).
  void SetTitle(std::int64_t titleSec);
  // Places the markers at `startSec` … `endSec`, each limited to the title
  // and the start kept at or before the end.
  void ShowRange(std::int64_t startSec, std::int64_t endSec);

  // A left-button press at `x`: the marker on x's side of the middle between
  // the two jumps there (a press left of the start marker's half width takes
  // it to 0; one on the marker's picture leaves it) and stays grabbed until
  // Release. None when nothing is known.
  TrimMarker Press(int x);
  // The mouse moved to `x` with the button down: the grabbed marker follows,
  // but not to a range narrower than kNarrowestDragSec unless it was
  // already narrower and the drag widens it.
  TrimMarker Drag(int x);
  void Release() { grabbed_ = TrimMarker::None; }
  // A key step of `deltaSec` for one marker (the markers never cross).
  void Step(TrimMarker marker, std::int64_t deltaSec);

  bool Known() const { return titleSec_ > 0 && markSpanPx_ > 0; }
  std::int64_t RangeStartSec() const { return rangeStartSec_; }
  std::int64_t RangeEndSec() const { return rangeEndSec_; }
  int LeftMarkX() const { return leftMarkX_; }
  int RightMarkX() const { return rightMarkX_; }
  int MarkSpan() const { return markSpanPx_; }

 private:
  std::int64_t SecondsAt(int markPx) const;
  int MarkAt(std::int64_t sec) const;
  // Where a pointer at `x` puts the marker whose picture is `widthPx` wide.
  int MarkUnder(int x, int widthPx) const;
  void MoveStart(int markPx);
  void MoveEnd(int markPx);

  int markSpanPx_ = 0;
  int startWidthPx_ = 0;
  int endWidthPx_ = 0;
  std::int64_t titleSec_ = 0;
  std::int64_t rangeStartSec_ = 0;
  std::int64_t rangeEndSec_ = 0;
  int leftMarkX_ = 0;
  int rightMarkX_ = 0;
  TrimMarker grabbed_ = TrimMarker::None;
};

}  // namespace kx
