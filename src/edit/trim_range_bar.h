#pragma once
// The trim dialog's range bar: the title's time line with a start marker,
// an end marker and the kept range filled in orange between them. A press
// moves the marker on its side of the middle between the two; a drag moves
// the pressed marker (never to a range under two seconds); Left/Right step
// the start marker a second, with Shift the end marker. Main thread only.
#include <cstdint>

#include <QImage>
#include <QWidget>

#include "edit/trim_markers.h"

namespace kx {

class TTrimRangeBar : public QWidget {
  Q_OBJECT

 public:
  explicit TTrimRangeBar(QWidget* parent = nullptr);

  // A newly opened title of `titleSec` whole seconds (0: none, no markers).
  void SetTitleSec(std::int64_t titleSec);
  // Places the markers; seconds outside the title are held at its ends.
  void ShowRange(std::int64_t startSec, std::int64_t endSec);

  const TTrimMarkers& Markers() const { return markers_; }
  // The marker pictures (imglistPosLeft, imglistPosRight).
  const QImage& StartPicture() const { return startPicture_; }
  const QImage& EndPicture() const { return endPicture_; }

 signals:
  // The user moved `marker`; the markers hold the new range.
  void MarkerMoved(TrimMarker marker);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Moved(TrimMarker marker);

  QImage startPicture_;
  QImage endPicture_;
  TTrimMarkers markers_;
};

}  // namespace kx
