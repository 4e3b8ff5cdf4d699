/*
 * A widget that receives pictures on the player's display thread and paints them in the main
 * thread. ShowPicture and ClearPicture change image_, aspect_ and hasPicture_ under mutex_ and
 * queue an update for the main thread. paintEvent, CurrentImage and CurrentAspect read the same
 * state under that lock. The widget's size is mirrored into atomics for SurfaceSize.
 */
#include "preview/video_surface_widget.h"

#include <cmath>
#include <cstring>

#include <QPainter>

namespace kx {

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
  // Allowed because paintEvent fills the whole rect with black before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoSurface::resizeEvent(QResizeEvent* event) {
  // Mirrors the size for the player's threads, which must not call width() themselves.
  width_ = width();
  height_ = height();
  QWidget::resizeEvent(event);
}

void VideoSurface::ShowPicture(const TBitmap& picture, double displayAspect) {
  {
    std::lock_guard lock(mutex_);
    // The image is reallocated only when the picture size changes; otherwise its rows are
    // overwritten in place.
    if (image_.width() != picture.Width || image_.height() != picture.Height)
      image_ = QImage(picture.Width, picture.Height, QImage::Format_BGR888);
    // Copies width × 3 bytes per row, since the bitmap's rows and the image's scan lines may be
    // padded differently.
    for (int y = 0; y < picture.Height; ++y) std::memcpy(image_.scanLine(y), picture.Row(y), picture.Width * 3);
    aspect_ = displayAspect;
    hasPicture_ = true;
  }
  // Queued so update runs in the widget's thread, not the display thread.
  QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void VideoSurface::ClearPicture() {
  {
    std::lock_guard lock(mutex_);
    // image_ stays allocated, so a later picture of the same size reuses it.
    hasPicture_ = false;
  }
  QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

double VideoSurface::CurrentAspect() const {
  const std::lock_guard lock(mutex_);
  return hasPicture_ ? aspect_ : 0;
}

QImage VideoSurface::CurrentImage() const {
  std::lock_guard lock(mutex_);
  // copy() detaches the result, so later ShowPicture calls cannot change what the caller holds.
  return hasPicture_ ? image_.copy() : QImage();
}

QRect VideoSurface::PictureRect(QSize area, double displayAspect) {
  if (displayAspect <= 0) return QRect(QPoint(0, 0), area);
  // Even sizes, centred, as the picture fits the height or else the width.
  int height = area.height();
  // E.g. 800×600 at 16/9: 1067 rounded down to even 1066 is wider than 800, so the width becomes
  // 800 and the height 450, placed at y 75.
  int width = static_cast<int>(std::lround(height * displayAspect)) & ~1;
  if (width > area.width()) {
    width = area.width();
    height = static_cast<int>(std::lround(width / displayAspect)) & ~1;
  }
  return QRect((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

void VideoSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // Held while drawing, so a ShowPicture call waits instead of changing the image mid-paint.
  std::lock_guard lock(mutex_);
  if (!hasPicture_) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(size(), aspect_), image_);
}

}  // namespace kx
