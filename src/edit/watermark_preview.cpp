/*
 * Plays one title for the watermark dialog and passes its pictures on. The player's open callback
 * sets the duration, the bar's range and the mute, emits FileOpened and only then turns the hook
 * on. The hook, on the video thread, draws the crop frame into each picture and copies it into one
 * shared slot, posting ShowHookedPicture only when no post is pending. ShowHookedPicture copies
 * the slot out under the lock, moves the labels and bar, and emits PictureShown. Reaching the end
 * seeks back to zero and pauses.
 */
#include "edit/watermark_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <cmath>

#include "app/sound_settings.h"
#include "app/title_row_texts.h"
#include "base/time_units.h"
#include "edit/dialog_transport.h"

namespace kx {
namespace {

// The title's crop margins as a 2-pixel green frame, drawn into the picture.
void DrawCropFrame(TBitmap& picture, const TlvFilesRecord& rec) {
  // The QImage wraps the frame's own bytes without copying, so the painter draws straight into the
  // picture, read as three bytes per pixel in blue, green, red order.
  QImage wrapped(picture.Pixels.data(), picture.Width, picture.Height, picture.Stride, QImage::Format_BGR888);
  QPainter painter(&wrapped);
  painter.setPen(QPen(QColor(0x00, 0x80, 0x00), 2));
  painter.setBrush(Qt::NoBrush);
  // The frame runs from the left and top margins to width minus right and height minus bottom; a
  // 720×576 picture with margins 8, 0, 8, 0 gets corners (8,0) and (712,576).
  painter.drawRect(QRect(QPoint(rec.CropLeft, rec.CropTop),
                         QPoint(picture.Width - rec.CropRight, picture.Height - rec.CropBottom)));
}

// Both labels and the bar's range use this same rounding to seconds, so the bar's maximum agrees
// with the duration label.
QString RoundedSecondsText(std::int64_t us) { return QString::fromStdString(DurationText(RoundedSecondsOf(us))); }

}  // namespace

TWatermarkPreview::TWatermarkPreview(const TlvFilesRecord& rec, std::string settingsIni, QWidget* parent)
    : QWidget(parent), rec_(rec), settingsIni_(std::move(settingsIni)) {
  imgbtnPlay = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), "");
  imgbtnPlay->setObjectName("imgbtnPlay");
  imgbtnpause = new QPushButton(style()->standardIcon(QStyle::SP_MediaPause), "");
  imgbtnpause->setObjectName("imgbtnpause");
  // Pause and the bar stay disabled until Play has opened the title.
  imgbtnpause->setEnabled(false);
  trcPreview = new QSlider(Qt::Horizontal);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setEnabled(false);
  lblTime = new QLabel(RoundedSecondsText(0));
  lblTime->setObjectName("lblTime");
  lblPTS = new QLabel(RoundedSecondsText(0));
  lblPTS->setObjectName("lblPTS");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(imgbtnPlay);
  layout->addWidget(imgbtnpause);
  layout->addWidget(trcPreview, 1);
  layout->addWidget(lblTime);
  layout->addWidget(new QLabel("/"));
  layout->addWidget(lblPTS);

  connect(imgbtnPlay, &QPushButton::clicked, this, &TWatermarkPreview::imgbtnPlayClick);
  connect(imgbtnpause, &QPushButton::clicked, this, &TWatermarkPreview::imgbtnpauseClick);
  // While the slider is held, seekDrag_ keeps ShowHookedPicture from moving it under the cursor;
  // the seek happens only on release.
  connect(trcPreview, &QSlider::sliderPressed, this, [this] { seekDrag_ = true; });
  connect(trcPreview, &QSlider::sliderReleased, this, [this] {
    seekDrag_ = false;
    // The bar counts whole seconds, so its value is turned back into microseconds as a share of
    // durationUs_: value 30 of maximum 120 on a 120 000 000 µs title seeks to 30 000 000. A
    // maximum of 0 means no usable duration and no seek.
    if (trcPreview->maximum() > 0)
      FFPlayer.Seek(static_cast<std::int64_t>(double(trcPreview->value()) / trcPreview->maximum() * durationUs_), 0,
                    false);
  });
  // The player's two width and height out-parameters are left unchanged.
  FFPlayer.OnFileOpen = [this](TFFPlayer*, std::int64_t durationUs, int width, int height, int&, int&) {
    FFPlayerFileOpen(durationUs, width, height);
  };
  FFPlayer.OnHook = [this](TFFPlayer*, TBitmap& picture, std::int64_t ptsUs) { FFPlayerHook(picture, ptsUs); };
  FFPlayer.OnState = [this](TFFPlayer*, TPlayState state) { FFPlayerState(state); };
}

// The player's callbacks capture this widget, so they are stopped before its members go.
TWatermarkPreview::~TWatermarkPreview() { Stop(); }

void TWatermarkPreview::Play(const std::string& drive) {
  if (drive.empty()) return;
  // When the title cannot be opened the buttons stay as they were and nothing is reported.
  if (!OpenDialogTitle(FFPlayer, drive, WholeTitleParam(rec_), nullptr)) return;
  SetButtons(true);
}

void TWatermarkPreview::Stop() {
  FFPlayer.SetHook(false);
  FFPlayer.Stop(true);
}

void TWatermarkPreview::imgbtnPlayClick() {
  FFPlayer.Resume();
  SetButtons(true);
}

void TWatermarkPreview::imgbtnpauseClick() {
  FFPlayer.Pause();
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
}

void TWatermarkPreview::SetButtons(bool playing) {
  imgbtnPlay->setEnabled(!playing);
  imgbtnpause->setEnabled(playing);
  trcPreview->setEnabled(playing);
}

// Inside Open, main thread, before the player's threads start.
void TWatermarkPreview::FFPlayerFileOpen(std::int64_t durationUs, int frameWidth, int frameHeight) {
  durationUs_ = durationUs;
  lblPTS->setText(RoundedSecondsText(durationUs));
  trcPreview->setMaximum(static_cast<int>(RoundedSecondsOf(durationUs)));
  trcPreview->setValue(0);
  // The stored mute is read afresh each time a title opens.
  FFPlayer.SetMute(ReadMute(settingsIni_));
  emit FileOpened(durationUs, frameWidth, frameHeight);
  // The hook goes on only after FileOpened, so the dialog knows the frame size before any picture
  // arrives.
  FFPlayer.SetHook(true);
}

// Video decoding thread.
void TWatermarkPreview::FFPlayerHook(TBitmap& picture, std::int64_t ptsUs) {
  // The crop frame is drawn into the player's picture on the decoding thread, before the copy.
  DrawCropFrame(picture, rec_);
  {
    std::lock_guard lock(hookedMutex_);
    hooked_.Width = picture.Width;
    hooked_.Height = picture.Height;
    hooked_.Stride = picture.Stride;
    // A newer picture overwrites one the main thread has not taken yet.
    hooked_.Pixels.assign(picture.Pixels.begin(), picture.Pixels.end());
    hookedPts_ = ptsUs;
    // A pending post will pick up this newer picture, so posting again would only queue redundant
    // calls.
    if (hookedPosted_) return;
    hookedPosted_ = true;
  }
  // Queued, so ShowHookedPicture runs later in the widget's thread; the post is made outside the
  // lock.
  QMetaObject::invokeMethod(this, &TWatermarkPreview::ShowHookedPicture, Qt::QueuedConnection);
}

void TWatermarkPreview::ShowHookedPicture() {
  QImage picture;
  std::int64_t pts = 0;
  {
    std::lock_guard lock(hookedMutex_);
    // Cleared first, so a picture the hook stores after this point posts a new call.
    hookedPosted_ = false;
    if (hooked_.Width <= 0 || hooked_.Height <= 0) return;
    // copy() gives the image its own bytes, since hooked_ may be overwritten once the lock is
    // released.
    picture = QImage(hooked_.Pixels.data(), hooked_.Width, hooked_.Height, hooked_.Stride, QImage::Format_BGR888).copy();
    pts = hookedPts_;
  }
  lblTime->setText(RoundedSecondsText(pts));
  if (!seekDrag_ && durationUs_ > 0)
    trcPreview->setValue(static_cast<int>(std::llround(double(trcPreview->maximum()) * pts / durationUs_)));
  emit PictureShown(picture, pts);
}

// Main thread. At the end the title goes back to its start and waits.
void TWatermarkPreview::FFPlayerState(TPlayState state) {
  // Other states leave the buttons as they are.
  if (state != TPlayState::psEnd) return;
  // Play then resumes from the start; the bar stays disabled until Play enables it.
  FFPlayer.Seek(0, sfAny, false);
  FFPlayer.Pause();
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
  trcPreview->setEnabled(false);
}

}  // namespace kx
