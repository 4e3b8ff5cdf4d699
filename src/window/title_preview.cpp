/*
 * Brings TPreviewPanel's widgets to life: it finds them by object name and wires the buttons, the
 * volume bar and a Space shortcut to FFPlayer. It tracks play, pause and stop in previewStopped_
 * and previewPaused_, which SetButtons mirrors. Play loads the libraries, sets the DVD parameter
 * from the current row's record and opens the drive. The player's callbacks report the open file,
 * positions, the end and every picture. Each picture passes the hook, which applies the converted
 * look shared through look_ under lookMutex_. Volume and mute are stored in the settings as they
 * change, and snapshots are saved in two sizes.
 */
#include "window/title_preview.h"

#include <cmath>

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>

#include "app/settings_store.h"
#include "app/sound_settings.h"
#include "app/title_job.h"
#include "app/title_row_texts.h"
#include "app/ui/application.h"
#include "base/time_units.h"
#include "window/desktop_links.h"
#include "window/title_list.h"
#include "controls/picture_button.h"
#include "controls/track_bar2.h"
#include "dvd/dvd_plug_in.h"
#include "edit/converted_look.h"
#include "preview/snapshot.h"
#include "preview/video_surface_widget.h"

namespace kx {

namespace {
constexpr char kIdleTime[] = "00:00:00";
// The small snapshot: the panel's least size, the same shape at any window size.
constexpr int kSmallSnapshotWidth = 370;
constexpr int kSmallSnapshotHeight = 240;
}  // namespace

TTitlePreview::TTitlePreview(QWidget* panel, Host host) : QObject(panel), host_(std::move(host)) {
  // The names looked up here must match those set in TPreviewPanel.
  pan1 = panel->findChild<VideoSurface*>("pan1");
  trcPreview = panel->findChild<TTrackBar2*>("trcPreview");
  trcVolume = panel->findChild<TTrackBar2*>("trcVolume");
  lblTime = panel->findChild<QLabel*>("lblTime");
  lblPTS = panel->findChild<QLabel*>("lblPTS");
  imgbtnPre = panel->findChild<TPictureButton*>("imgbtnPre");
  imgbtnPlay = panel->findChild<TPictureButton*>("imgbtnPlay");
  imgbtnPause = panel->findChild<TPictureButton*>("imgbtnPause");
  imgbtnStop = panel->findChild<TPictureButton*>("imgbtnStop");
  imgbtnNext = panel->findChild<TPictureButton*>("imgbtnNext");
  imgbtnSnap = panel->findChild<TPictureButton*>("imgbtnSnap");
  imgbtnMute = panel->findChild<TPictureButton*>("imgbtnMute");
  ckPreviewAsConverted = panel->findChild<QCheckBox*>("ckPreviewAsConverted");

  // Checkable, so isChecked tells whether sound is muted; both sound controls work even with
  // nothing playing.
  imgbtnMute->setCheckable(true);
  imgbtnMute->setEnabled(true);
  trcVolume->setEnabled(true);
  connect(imgbtnPlay, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnPlayClick);
  connect(imgbtnPause, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnPauseClick);
  connect(imgbtnStop, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnStopClick);
  connect(imgbtnNext, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnNextClick);
  connect(imgbtnPre, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnPreClick);
  // The button keeps its own state: a click has toggled it already.
  connect(imgbtnMute, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnMuteClick);
  connect(imgbtnSnap, &QAbstractButton::clicked, this, &TTitlePreview::imgbtnSnapClick);
  connect(trcVolume, &TTrackBar2::OnChange, this, [this] { trcVolumeChange(trcVolume->PositionL()); });
  // The filter watches press and release on the position bar to tell a drag from playback updates.
  trcPreview->installEventFilter(this);
  // Space plays and pauses while the preview has the focus (a click on the
  // picture or Tab gives it); elsewhere Space keeps its own meaning.
  pan1->setFocusPolicy(Qt::StrongFocus);
  auto* playOrPause =
      new QShortcut(QKeySequence(Qt::Key_Space), panel, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(playOrPause, &QShortcut::activated, this, &TTitlePreview::PlayOrPause);

  FFPlayer.OnFileOpen = [this](TFFPlayer*, std::int64_t durationUs, int width, int height, int& screenWidth,
                               int& screenHeight) { FFPlayerFileOpen(durationUs, width, height, screenWidth, screenHeight); };
  FFPlayer.OnPosition = [this](TFFPlayer*, std::int64_t ptsUs) { FFPlayerPosition(ptsUs); };
  FFPlayer.OnState = [this](TFFPlayer*, TPlayState state) { FFPlayerState(state); };
  // The look is copied under the lock and applied outside it, so a swap in ShowAsConverted cannot
  // free it while Apply runs.
  FFPlayer.OnHook = [this](TFFPlayer*, TBitmap& picture, std::int64_t ptsUs) {
    std::shared_ptr<const TConvertedLook> look;
    {
      std::lock_guard lock(lookMutex_);
      look = look_;
    }
    if (look) look->Apply(picture, ptsUs);
  };
  connect(ckPreviewAsConverted, &QCheckBox::toggled, this,
          [this] { ShowAsConverted(static_cast<const TTitleRow*>(host_.list->currentItem())); });
  ShowStopped();
  imgbtnPlay->setEnabled(true);
}

void TTitlePreview::SetButtons(bool play, bool pause, bool stop) {
  imgbtnPlay->setEnabled(play);
  imgbtnPause->setEnabled(pause);
  imgbtnStop->setEnabled(stop);
  // Snapshot is enabled whenever Pause or Stop is, that is while a title is open: playing (false,
  // true, true) enables it, stopped (true, false, false) disables it.
  imgbtnSnap->setEnabled(pause || stop);
}

bool TTitlePreview::LoadMediaLibraries() {
  // The libraries load only once; a failure is logged and stops Play.
  if (FFPlayer.AVLibLoaded() || FFPlayer.LoadAVLib(DVDPlugIn::ProgramLibAVFolder())) return true;
  host_.log->appendPlainText(QString::fromStdString(FFPlayer.LastErrMsg()));
  return false;
}

void TTitlePreview::imgbtnPlayClick() {
  // A paused title resumes in place without being opened again.
  if (previewPaused_) {
    previewPaused_ = previewStopped_ = false;
    SetButtons(false, true, true);
    if (FFPlayer.Paused()) FFPlayer.Resume();
    return;
  }
  if (!LoadMediaLibraries()) return;
  if (!DVDPlugIn::IsDVDLibLoaded() && !DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder())) return;
  TTitleList* list = host_.list;
  // An empty list asks for a disc instead of playing.
  if (list->RowCount() == 0) {
    host_.addDvd();
    return;
  }
  auto* row = static_cast<TTitleRow*>(list->currentItem());
  if (!row) {
    // With no current row the first one is chosen; if the selection does not take, nothing is
    // played.
    list->setCurrentItem(list->Row(0));
    if (list->currentItem() != list->Row(0)) return;
    row = list->Row(0);
  }
  // All buttons are disabled while the title opens.
  SetButtons(false, false, false);
  ShowAsConverted(row);
  // The row's DVD parameter must be set before Open, which reads the title from the drive.
  DVDPlugIn::SetDVDParam(WholeTitleParam(row->Record));
  FFPlayer.Open("opendvd:" + host_.drive(), pan1, false);
  previewStopped_ = previewPaused_ = false;
  trcPreview->setEnabled(true);
  SetButtons(false, true, true);
}

void TTitlePreview::PlayOrPause() {
  // Space plays when stopped or paused and pauses otherwise.
  if (previewStopped_ || previewPaused_)
    imgbtnPlayClick();
  else
    imgbtnPauseClick();
}

void TTitlePreview::imgbtnPauseClick() {
  // A second pause changes nothing.
  if (previewPaused_) return;
  if (!FFPlayer.Paused()) FFPlayer.Pause();
  previewPaused_ = true;
  previewStopped_ = false;
  SetButtons(true, false, true);
}

void TTitlePreview::imgbtnStopClick() {
  // Also after the end, when the title rests at its start, so its picture
  // goes (Clear and Start come here).
  FFPlayer.Stop(true);
  ShowStopped();
  pan1->update();
}

// The stopped state: Play only, the bar at 0 and the labels idle.
void TTitlePreview::ShowStopped() {
  trcPreview->SetPositionL(0);
  trcPreview->setEnabled(false);  // a disabled bar gets no release, so no drag goes on
  seekDrag_ = false;
  previewStopped_ = true;
  previewPaused_ = false;
  SetButtons(true, false, false);
  lblTime->setText(kIdleTime);
  lblPTS->setText(kIdleTime);
}

// Selects the row and plays it; callers clear previewPaused_ first so that Play opens the new row.
void TTitlePreview::MoveToRow(int row) {
  host_.list->setCurrentItem(host_.list->Row(row));
  imgbtnPlayClick();
}

void TTitlePreview::imgbtnNextClick() {
  // No current row counts as row 0, so Next then moves to row 1.
  const int row = std::max(host_.list->indexOfTopLevelItem(host_.list->currentItem()), 0);
  if (row + 1 < host_.list->RowCount()) {
    previewPaused_ = false;  // Play opens the new row instead of resuming
    MoveToRow(row + 1);
  }
  UpdateTitleButtons();
}

void TTitlePreview::imgbtnPreClick() {
  const int row = std::max(host_.list->indexOfTopLevelItem(host_.list->currentItem()), 0);
  if (row > 0) {
    previewPaused_ = false;
    MoveToRow(row - 1);
  }
  UpdateTitleButtons();
}

void TTitlePreview::UpdateTitleButtons() {
  // With no current row the index is -1, and both buttons are disabled.
  const int row = host_.list->indexOfTopLevelItem(host_.list->currentItem());
  imgbtnPre->setEnabled(row > 0);
  imgbtnNext->setEnabled(row >= 0 && row + 1 < host_.list->RowCount());
}

void TTitlePreview::ShowAsConverted(const TTitleRow* row) {
  // A look exists only while the check box is ticked and a row is given; otherwise the hook is
  // turned off.
  const bool converted = ckPreviewAsConverted->isChecked() && row != nullptr;
  std::shared_ptr<const TConvertedLook> look = converted ? std::make_shared<const TConvertedLook>(row->Record) : nullptr;
  {
    std::lock_guard lock(lookMutex_);
    // After the swap the old look is held by the local pointer and released outside the lock.
    look_.swap(look);
  }
  FFPlayer.SetHook(converted);
}

void TTitlePreview::imgbtnMuteClick() {
  const bool muted = imgbtnMute->isChecked();
  FFPlayer.SetMute(muted);
  // Stored at once in the "settings" section, like the volume below.
  WriteInteger(host_.settings(), "settings", kMuteKey, muted ? 1 : 0);
}

void TTitlePreview::trcVolumeChange(int position) {
  FFPlayer.SetAudioVolume(position);
  WriteInteger(host_.settings(), "settings", kVolumeKey, position);
}

void TTitlePreview::RestoreSound() {
  const std::string ini = host_.settings();
  const int volume = ReadVolume(ini);
  const bool muted = ReadMute(ini);
  {
    const QSignalBlocker quiet(trcVolume);  // restoring is no change to store
    trcVolume->SetPositionL(volume);
  }
  // setChecked emits no clicked signal, so restoring does not write the value back.
  imgbtnMute->setChecked(muted);
  FFPlayer.SetAudioVolume(volume);
  FFPlayer.SetMute(muted);
}

void TTitlePreview::FFPlayerFileOpen(std::int64_t durationUs, int frameWidth, int frameHeight, int& screenWidth,
                                     int& screenHeight) {
  host_.log->appendPlainText(QString::fromStdString(FFPlayer.Probe().FileInfoText()));
  host_.log->appendPlainText(QString::asprintf("durationUs: %f, frame size: %dx%d", durationUs / 1e6, frameWidth,
                                               frameHeight));
  // The panel's current size is passed back as the screen size for the picture.
  screenWidth = pan1->width();
  screenHeight = pan1->height();
  previewDurationUs_ = durationUs;
  // lblPTS shows the title's length, and lblTime shows the position.
  lblPTS->setText(QString::fromStdString(DurationText(RoundedSecondsOf(durationUs))));
  // The bar gets one step per pixel of its width.
  trcPreview->SetMax(trcPreview->width());
  trcPreview->SetPositionL(0);
}

void TTitlePreview::FFPlayerPosition(std::int64_t ptsUs) {
  // A title resting at its start after the end keeps the idle labels.
  if (previewStopped_) return;
  lblTime->setText(QString::fromStdString(DurationText(RoundedSecondsOf(ptsUs))));
  // A title of unknown length leaves the bar where it is.
  if (seekDrag_ || previewDurationUs_ <= 0) return;
  // The product is taken in 64 bits before the division. With a 400-step bar, a 3600 s title and a
  // position of 900 s, the bar goes to 400 * 900 / 3600 = 100.
  trcPreview->SetPositionL(static_cast<int>(
      std::lround(static_cast<double>(static_cast<std::int64_t>(trcPreview->Max()) * ptsUs) / previewDurationUs_)));
}

void TTitlePreview::FFPlayerState(TPlayState state) {
  // Only the end is handled: the title is sent back to its start and paused, and ShowStopped makes
  // later position reports leave the idle labels alone.
  if (state != TPlayState::psEnd) return;
  FFPlayer.Seek(0, 0, false);
  FFPlayer.Pause();
  ShowStopped();
}

void TTitlePreview::trcPreviewReleased() {
  // Before any title is open the maximum is 0; returning avoids a division by zero.
  if (trcPreview->Max() <= 0) return;
  // The reverse of FFPlayerPosition: position 100 of 400 on a 3600 s title seeks to 900 s.
  FFPlayer.Seek(static_cast<std::int64_t>(static_cast<double>(trcPreview->PositionL()) / trcPreview->Max() *
                                          previewDurationUs_),
                0, false);
}

bool TTitlePreview::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only left-button presses and releases on the enabled bar count. The filter always returns
  // false, so the bar still handles every event itself.
  if (watched != trcPreview || !trcPreview->isEnabled() ||
      (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
    return false;
  if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  if (type == QEvent::MouseButtonPress) {
    // While the drag lasts, FFPlayerPosition stops moving the thumb; the release then seeks to
    // where it was left.
    seekDrag_ = true;
  } else if (seekDrag_) {
    seekDrag_ = false;
    trcPreviewReleased();
  }
  return false;
}

void TTitlePreview::imgbtnSnapClick() {
  TBitmap full;
  FFPlayer.CurrentFrame(full);
  // Nothing is saved when no frame is available.
  if (full.Width <= 0) return;
  // The small picture is stretched from the unshaped frame straight to 370 x 240.
  const TBitmap small = StretchedBitmap(full, kSmallSnapshotWidth, kSmallSnapshotHeight);
  // The full-size picture at the shape it is shown at: a 16:9 title's 720 x 576
  // pixels are wide ones.
  const double aspect = pan1->CurrentAspect();
  // A 720 x 576 frame with aspect 16/9 gives 576 * 16 / 9 = 1024, so it is saved as 1024 x 576; an
  // aspect of 0 or less keeps the frame's own width.
  const int displayWidth = aspect > 0 ? static_cast<int>(std::lround(full.Height * aspect)) : full.Width;
  const TBitmap shaped = displayWidth == full.Width ? full : StretchedBitmap(full, displayWidth, full.Height);
  // SaveSnapshot answers the folder the files went to, which is opened below.
  const std::string folder = SaveSnapshot(host_.settings(), shaped, small, AppMessages());
  // The files are saved: the folder is shown at the first snapshot of the
  // program's run only, and a desktop without a file manager is no failure.
  if (snapshotFolderShown_) return;
  snapshotFolderShown_ = true;
  TryOpenOnDesktop(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

}  // namespace kx
