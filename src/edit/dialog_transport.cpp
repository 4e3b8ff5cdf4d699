/*
 * Drives an edit dialog's own player from three buttons and its preview bar. OpenDialogTitle loads
 * the media and DVD libraries when they are not yet loaded, then opens the title. TDialogTransport
 * keeps paused_ and stopped_ in step with the buttons and with the player's state events, so that
 * Play knows whether to resume or reopen. The event filter tracks left presses on watched bars. A
 * release starts the settling timer, seeks to the preview bar's thumb on the next event-loop turn
 * and restarts the timer; ShowPosition ignores positions while a press or that timer is running.
 */
#include "edit/dialog_transport.h"

#include <cmath>

#include <QMouseEvent>
#include <QTimer>

#include "controls/picture_button.h"
#include "controls/track_bar2.h"
#include "dvd/dvd_plug_in.h"

namespace kx {

bool OpenDialogTitle(TFFPlayer& player, const std::string& drive, const TDVDParam& param, TVideoSurface* surface) {
  const std::string folder = DVDPlugIn::ProgramLibAVFolder();
  // Both libraries come from the same folder, and a failed load returns before the parameters are
  // set or Open is reached.
  if (!player.AVLibLoaded() && !player.LoadAVLib(folder)) return false;
  if (!DVDPlugIn::IsDVDLibLoaded() && !DVDPlugIn::LoadDVDLib(folder)) return false;
  DVDPlugIn::SetDVDParam(param);
  return player.Open("opendvd:" + drive, surface, false);
}

namespace {
constexpr int kSeekSettleMs = 300;

TPictureButton* TransportButton(const char* name, Glyph glyph, const char* hint, QWidget* parent) {
  auto* button = new TPictureButton(glyph, {}, QSize(34, 26), parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  return button;
}
}  // namespace

// The buttons and the transport itself are children of buttonParent, so Qt deletes them with it.
TDialogTransport::TDialogTransport(QWidget* buttonParent, Host host) : QObject(buttonParent), host_(std::move(host)) {
  imgbtnPlay = TransportButton("imgbtnPlay", Glyph::Play, "Play", buttonParent);
  imgbtnpause = TransportButton("imgbtnpause", Glyph::Pause, "Pause", buttonParent);
  imgbtnStop = TransportButton("imgbtnStop", Glyph::Stop, "Stop", buttonParent);
  connect(imgbtnPlay, &QAbstractButton::clicked, this, &TDialogTransport::imgbtnPlayClick);
  connect(imgbtnpause, &QAbstractButton::clicked, this, &TDialogTransport::imgbtnPauseClick);
  connect(imgbtnStop, &QAbstractButton::clicked, this, &TDialogTransport::imgbtnStopClick);
  // The preview bar is filtered from construction on; WatchBar can add other bars.
  WatchBar(host_.previewBar);
  seekSettling_ = new QTimer(this);
  seekSettling_->setSingleShot(true);
  seekSettling_->setInterval(kSeekSettleMs);
}

void TDialogTransport::WatchBar(QWidget* bar) { bar->installEventFilter(this); }

void TDialogTransport::ShowPosition(std::int64_t ptsUs) {
  // Positions are dropped while a watched bar is held, while a seek settles and before a duration
  // is known; the last check also keeps the division below from dividing by zero.
  if (barPressed_ || seekSettling_->isActive() || durationUs_ <= 0) return;
  // The product is taken in 64 bits before dividing. With Max 1000, ptsUs 30 000 000 and
  // durationUs 120 000 000, the thumb goes to 250.
  host_.previewBar->SetPositionL(static_cast<int>(
      std::llround(static_cast<double>(static_cast<std::int64_t>(host_.previewBar->Max()) * ptsUs) / durationUs_)));
}

bool TDialogTransport::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  // Only left-button presses and releases count; every other event passes through unchanged.
  if ((press || event->type() == QEvent::MouseButtonRelease) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (press) {
      barPressed_ = true;
    } else if (barPressed_) {
      barPressed_ = false;
      // Started at once, so positions reported before the deferred seek is issued cannot pull the
      // thumb back.
      seekSettling_->start();
      // Once the bar has taken the release, show the frame at the preview bar's thumb.
      QTimer::singleShot(0, this, [this] {
        // With Max 1000, thumb 500 and a 90 s title, share is 0.5 and the seek goes to 45 000 000
        // µs.
        const TTrackBar2* bar = host_.previewBar;
        if (bar->Max() <= 0) return;
        const double share = static_cast<double>(bar->PositionL()) / bar->Max();
        host_.player->Seek(static_cast<std::int64_t>(share * durationUs_), 0, false);
        // Restarted so the 300 ms count from the seek request, not from the release.
        seekSettling_->start();
      });
    }
  }
  // The event is never consumed, so the bar still handles the press and release itself.
  return QObject::eventFilter(watched, event);
}

void TDialogTransport::SetButtons(bool play, bool pause, bool stop) {
  imgbtnPlay->setEnabled(play);
  imgbtnpause->setEnabled(pause);
  imgbtnStop->setEnabled(stop);
}

void TDialogTransport::Opened(bool ok) {
  paused_ = false;
  stopped_ = !ok;
  // Play is disabled after opening; Pause and Stop are enabled only when the title opened.
  SetButtons(false, ok, ok);
  host_.previewBar->setEnabled(ok);
}

void TDialogTransport::imgbtnPlayClick() {
  // After Pause or the title's end, Play resumes instead of reopening; Resume is called only if
  // the player itself reports being paused.
  if (paused_) {
    if (host_.player->Paused()) host_.player->Resume();
    paused_ = stopped_ = false;
    SetButtons(false, true, true);
    host_.previewBar->setEnabled(true);
    return;
  }
  // While playing, Play does nothing; after Stop it reopens through the host.
  if (!stopped_) return;
  const bool ok = host_.reopen();
  Opened(ok);
  // A failed reopen leaves Play enabled, so the user can try again.
  if (!ok) imgbtnPlay->setEnabled(true);
}

void TDialogTransport::imgbtnPauseClick() {
  paused_ = true;
  stopped_ = false;
  host_.player->Pause();
  SetButtons(true, false, true);
}

void TDialogTransport::imgbtnStopClick() {
  if (host_.player->Paused()) host_.player->Resume();
  host_.player->Stop(true);
  host_.previewBar->SetPositionL(0);
  host_.previewBar->setEnabled(false);
  stopped_ = true;
  paused_ = false;
  SetButtons(true, false, false);
  // The host is told last, after the buttons and bar already show the stopped state.
  host_.stopped();
}

void TDialogTransport::PlayerState(TPlayState state) {
  switch (state) {
    case TPlayState::psPause:
      paused_ = true;
      stopped_ = false;
      // Stop keeps whatever enabled state it already had.
      SetButtons(true, false, imgbtnStop->isEnabled());
      break;
    case TPlayState::psStop:
      paused_ = false;
      stopped_ = true;
      SetButtons(true, false, false);
      host_.previewBar->setEnabled(false);
      break;
    case TPlayState::psEnd:
      // At the end the title waits at its start, paused; Play resumes it.
      SetButtons(true, false, imgbtnStop->isEnabled());
      stopped_ = true;
      host_.player->Seek(0, 0, false);
      host_.player->Pause();
      // stopped_ and paused_ both end true, so the next Play takes the resume branch instead of
      // reopening.
      paused_ = true;
      break;
    default:
      break;
  }
}

}  // namespace kx
