#pragma once
// TfrmTrim: the modal "Trim" dialog. It plays the row's chosen chapters with
// its chosen streams in its own player, on the time line the conversion cuts
// (so what is marked is what comes out). A position bar, and a range bar
// whose two markers are the trim start and end in whole seconds; Ok stores
// the range into the job record.
// Created on first use and kept; every opening loads the title anew.
// Main thread only.
#include <cstdint>
#include <string>

#include <QDialog>

#include "edit/trim_markers.h"
#include "player/ff_player.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kx {

class MessageBoxes;
class TDialogTransport;
class TTrackBar2;
class TTrimRangeBar;
class VideoSurface;
struct TlvFilesRecord;

class TfrmTrim : public QDialog {
  Q_OBJECT

 public:
  TfrmTrim(MessageBoxes& messages, std::string settingsIni, QWidget* parent);
  ~TfrmTrim() override;

  // Opens the title of `rec` on `drive` and loads its range; Ok writes
  // `rec`, which must outlive the showing.
  void LoadTitle(TlvFilesRecord& rec, const std::string& drive);
  // LoadTitle, then modal; true when Ok stored a range.
  bool Execute(TlvFilesRecord& rec, const std::string& drive);
  // The length Ok stored, in seconds, for the title list's column.
  std::int64_t StoredLengthSec() const { return storedLengthSec_; }
  // Whether its player is muted: "mute" 1 or 0 as a title opens, any other value leaves it.
  bool Muted() const { return FFPlayer.Mute(); }

  void btnDefaultClick();
  void btnOkClick();

 protected:
  void done(int result) override;

 private:
  bool OpenTitle();
  void FFPlayerFileOpen(std::int64_t duration);
  void FFPlayerPosition(std::int64_t pts);
  void trcPositionMarkerMoved(TrimMarker marker);
  // A typed time in edtStart or edtTrimLength; a text that is no time is put back.
  void TimeFieldEdited(QLineEdit* field, std::int64_t& rangeSec);
  void ShowRange();

  MessageBoxes& messages_;
  std::string settingsIni_;
  TFFPlayer FFPlayer;
  TlvFilesRecord* rec_ = nullptr;
  std::string drive_;

  VideoSurface* imgPreview;
  TTrackBar2* trcPreview;
  TTrimRangeBar* trcPosition;
  QLabel* lblTime;
  QLabel* lblPTS;
  QLineEdit* edtStart;
  QLineEdit* edtTrimLength;
  QPushButton* btnDefault;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  TDialogTransport* transport_;

  std::int64_t TitleMicros = 0;
  std::int64_t TitleSec = 0;
  std::int64_t RangeStartSec = 0;
  std::int64_t RangeEndSec = 0;
  std::int64_t storedLengthSec_ = 0;
};

}  // namespace kx
