#pragma once
// A black panel that paints the latest picture of a player, letterboxed by
// the picture's display aspect. Pictures arrive on the player's display
// thread and are painted in the main thread; destroy the widget only after
// its player has stopped.
#include <atomic>
#include <mutex>

#include <QImage>
#include <QWidget>

#include "player/video_surface.h"

namespace kx {

class VideoSurface : public QWidget, public TVideoSurface {
  Q_OBJECT

 public:
  explicit VideoSurface(QWidget* parent);

  void ShowPicture(const TBitmap& picture, double displayAspect) override;
  void ClearPicture() override;
  TSize SurfaceSize() const override { return {width_.load(), height_.load()}; }

  // Main thread: a copy of the picture painted last, at its own size (null when black).
  QImage CurrentImage() const;
  // Main thread: the width/height ratio that picture is shown at (0 when black).
  double CurrentAspect() const;
  // Where the picture is painted in a surface of `area` for `displayAspect`.
  static QRect PictureRect(QSize area, double displayAspect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  mutable std::mutex mutex_;
  QImage image_;  // kept while the picture size stays
  double aspect_ = 0;
  bool hasPicture_ = false;
  // The widget's size, for the player's threads.
  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
};

}  // namespace kx
