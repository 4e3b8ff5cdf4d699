/*
 * Shows a borderless splash window sized to a JPEG picture from the program folder and centred on
 * the primary screen's free area. A one-second timer, started at construction, closes it once the
 * window passed to WatchMainWindow is visible.
 */
#include "window/cover_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "window/jpeg_picture.h"

namespace kx {

TfrmCover::TfrmCover(const std::string& programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      picture_(ReadJpegPicture(programFolder + "skin/dvdzunecover.jpg")) {
  setObjectName("frmCover");
  setFixedSize(picture_.size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), picture_.size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TfrmCover::timerTick);
  timer_.start();
}

void TfrmCover::ShowAtOnce() {
  if (picture_.isNull()) return;
  show();
  repaint();
}

void TfrmCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void TfrmCover::timerTick() {
  // The QPointer turns null if the main window is destroyed, so a deleted window counts the same
  // as one not yet shown.
  if (!mainWindow_ || !mainWindow_->isVisible()) return;
  timer_.stop();
  close();
}

}  // namespace kx
