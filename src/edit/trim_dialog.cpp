/*
 * Builds the modal trim dialog around its own player: a preview surface, a transport row with a
 * position bar, a range bar of two markers, and two time fields. Execute calls LoadTitle, which
 * clears every field and value before OpenTitle, because the player's file-open callback sets
 * TitleSec during the open and LoadTitle tests it right after. Marker moves, typed times and
 * Default all update RangeStartSec and RangeEndSec and redraw them through ShowRange. Ok rechecks
 * both fields, refuses a reversed or empty range, and writes the TrimToStore result into the
 * record; every close goes through done, which stops the player.
 */
#include "edit/trim_dialog.h"

#include <cmath>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/message_boxes.h"
#include "app/sound_settings.h"
#include "app/title_job.h"
#include "controls/dialog_keys.h"
#include "controls/picture_button.h"
#include "controls/track_bar2.h"
#include "edit/dialog_transport.h"
#include "app/title_row_texts.h"
#include "edit/trim_range.h"
#include "edit/trim_range_bar.h"
#include "preview/preview_bars.h"
#include "preview/video_surface_widget.h"

namespace kx {

namespace {
constexpr std::int64_t kMicrosPerSecond = 1000000;
// Shown in both time labels by the transport's second callback, and in the start field after
// Default.
constexpr char kIdleTime[] = "00:00:00";

QLineEdit* TimeField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setFixedWidth(90);
  return field;
}
}  // namespace

TfrmTrim::TfrmTrim(MessageBoxes& messages, std::string settingsIni, QWidget* parent)
    : QDialog(parent), messages_(messages), settingsIni_(std::move(settingsIni)) {
  setObjectName("frmTrim");
  setWindowTitle("Trim");
  imgPreview = new VideoSurface(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setMinimumSize(640, 360);
  trcPreview = new TTrackBar2(this);
  trcPreview->setObjectName("trcPreview");
  SkinPreviewBar(trcPreview, PreviewBarKind::Position);
  trcPosition = new TTrimRangeBar(this);
  trcPosition->setObjectName("trcPosition");
  lblTime = new QLabel(this);
  lblTime->setObjectName("lblTime");
  lblPTS = new QLabel(this);
  lblPTS->setObjectName("lblPTS");
  edtStart = TimeField("edtStart", this);
  edtTrimLength = TimeField("edtTrimLength", this);
  btnDefault = new QPushButton("&Default", this);
  btnDefault->setObjectName("btnDefault");
  btnOk = new QPushButton("Ok", this);
  btnOk->setObjectName("btnOk");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  // The transport reopens the title through OpenTitle, which fails once rec_ is cleared. It calls
  // the second lambda to blank the time labels and repaint the preview.
  transport_ = new TDialogTransport(this, {&FFPlayer, trcPreview, [this] { return OpenTitle(); }, [this] {
                                             lblTime->setText(kIdleTime);
                                             lblPTS->setText(kIdleTime);
                                             imgPreview->update();
                                           }});

  auto* playRow = new QHBoxLayout;
  for (QWidget* button : {transport_->imgbtnPlay, transport_->imgbtnpause, transport_->imgbtnStop})
    playRow->addWidget(button);
  playRow->addWidget(trcPreview, 1);
  playRow->addWidget(lblTime);
  playRow->addWidget(new QLabel("/", this));
  playRow->addWidget(lblPTS);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(new QLabel("Trim Start: ", this));
  rangeRow->addWidget(edtStart);
  rangeRow->addSpacing(20);
  rangeRow->addWidget(new QLabel("Trim End: ", this));
  rangeRow->addWidget(edtTrimLength);
  rangeRow->addStretch(1);
  for (QWidget* button : {btnDefault, btnOk, btnCancel}) rangeRow->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(imgPreview, 1);
  layout->addLayout(playRow);
  layout->addWidget(trcPosition);
  layout->addLayout(rangeRow);

  MakeOkTheEnterKey(*this, *btnOk);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmTrim::btnDefaultClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmTrim::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(trcPosition, &TTrimRangeBar::MarkerMoved, this, &TfrmTrim::trcPositionMarkerMoved);
  connect(edtStart, &QLineEdit::editingFinished, this, [this] { TimeFieldEdited(edtStart, RangeStartSec); });
  connect(edtTrimLength, &QLineEdit::editingFinished, this,
          [this] { TimeFieldEdited(edtTrimLength, RangeEndSec); });
  transport_->WatchBar(trcPosition);

  // Only the duration is used; the other arguments are ignored and the int& outputs are not
  // written.
  FFPlayer.OnFileOpen = [this](TFFPlayer*, std::int64_t duration, int, int, int&, int&) {
    FFPlayerFileOpen(duration);
  };
  FFPlayer.OnPosition = [this](TFFPlayer*, std::int64_t pts) { FFPlayerPosition(pts); };
  FFPlayer.OnState = [this](TFFPlayer*, TPlayState state) { transport_->PlayerState(state); };
}

TfrmTrim::~TfrmTrim() { FFPlayer.Stop(true); }

bool TfrmTrim::Execute(TlvFilesRecord& rec, const std::string& drive) {
  LoadTitle(rec, drive);
  const bool stored = exec() == QDialog::Accepted;
  // Clearing rec_ ends the record's use: a later OpenTitle from the transport returns false, and
  // Ok rejects instead of writing.
  rec_ = nullptr;
  return stored;
}

void TfrmTrim::LoadTitle(TlvFilesRecord& rec, const std::string& drive) {
  rec_ = &rec;
  drive_ = drive;
  // These are reset before OpenTitle because FFPlayerFileOpen sets TitleMicros, TitleSec and the
  // range bar during the open, so a failed open leaves zeros.
  TitleMicros = TitleSec = RangeStartSec = RangeEndSec = 0;
  storedLengthSec_ = 0;
  lblTime->clear();
  lblPTS->clear();
  edtStart->clear();
  edtTrimLength->clear();
  trcPosition->SetTitleSec(0);
  const bool opened = OpenTitle();
  transport_->Opened(opened);
  if (!opened || TitleSec <= 0) return;
  // A negative TrimStart keeps the start at 0. For example, TrimStart 12500000 and TrimLength
  // 30000000 give 12 and 42, since both divisions truncate (42.5 s becomes 42). A TrimLength of 0
  // or less means the whole title.
  if (rec.TrimStart >= 0) RangeStartSec = rec.TrimStart / kMicrosPerSecond;
  RangeEndSec = rec.TrimLength > 0 ? (rec.TrimStart + rec.TrimLength) / kMicrosPerSecond : TitleSec;
  ShowRange();
}

bool TfrmTrim::OpenTitle() {
  if (!rec_) return false;
  return OpenDialogTitle(FFPlayer, drive_, ChosenChaptersParam(*rec_), imgPreview);
}

// Inside Open, on the main thread.
void TfrmTrim::FFPlayerFileOpen(std::int64_t duration) {
  TitleMicros = duration;
  transport_->SetDuration(duration);
  // Rounded to the nearest second, so 90.6 s becomes 91. The position bar's maximum and the range
  // bar both work in these whole seconds.
  TitleSec = std::llround(duration / 1e6);
  lblPTS->setText(QString::fromStdString(DurationText(TitleSec)));
  const int max = static_cast<int>(TitleSec);
  trcPreview->SetMax(max);
  trcPreview->SetPositionL(0);
  trcPreview->setEnabled(true);
  trcPosition->SetTitleSec(TitleSec);
  if (const std::optional<bool> muted = StoredMute(settingsIni_)) FFPlayer.SetMute(*muted);
  FFPlayer.SetAudioVolume(ReadVolume(settingsIni_));
}

void TfrmTrim::FFPlayerPosition(std::int64_t pts) {
  lblTime->setText(QString::fromStdString(DurationText(std::llround(pts / 1e6))));
  transport_->ShowPosition(pts);
}

// The range as the bar and the two fields show it. A range the markers
// cannot hold (end not after start) shows as typed in the fields, for Ok to
// refuse.
void TfrmTrim::ShowRange() {
  edtStart->setText(QString::fromStdString(DurationText(RangeStartSec)));
  edtTrimLength->setText(QString::fromStdString(DurationText(RangeEndSec)));
  trcPosition->ShowRange(RangeStartSec, RangeEndSec);
}

// The user moved a marker: the preview bar goes to it, and the release that
// follows seeks the player there.
void TfrmTrim::trcPositionMarkerMoved(TrimMarker marker) {
  // Read back from the bar, so the dialog keeps the bar's clamped, uncrossed values.
  RangeStartSec = trcPosition->Markers().RangeStartSec();
  RangeEndSec = trcPosition->Markers().RangeEndSec();
  trcPreview->SetPositionL(static_cast<int>(marker == TrimMarker::Start ? RangeStartSec : RangeEndSec));
  edtStart->setText(QString::fromStdString(DurationText(RangeStartSec)));
  edtTrimLength->setText(QString::fromStdString(DurationText(RangeEndSec)));
}

void TfrmTrim::TimeFieldEdited(QLineEdit* field, std::int64_t& rangeSec) {
  // Text that is no time, or an edit with no title open, leaves rangeSec as it was. A time past
  // the end becomes the title's length, so 300 on a 120-second title gives 120. ShowRange then
  // rewrites both fields from the kept values.
  if (const auto seconds = HMSToSeconds(field->text().toStdString()); seconds && TitleSec > 0)
    rangeSec = std::min(*seconds, TitleSec);
  ShowRange();
}

void TfrmTrim::btnDefaultClick() {
  RangeStartSec = 0;
  RangeEndSec = TitleSec;
  ShowRange();
  edtStart->setText(kIdleTime);
}

void TfrmTrim::btnOkClick() {
  if (!rec_ || TitleSec <= 0) {
    // Nothing was opened, so there is no range to store: the record stays.
    reject();
    return;
  }
  // Reparsed here so a time still being typed, with no editingFinished yet, counts before the
  // check.
  TimeFieldEdited(edtStart, RangeStartSec);
  TimeFieldEdited(edtTrimLength, RangeEndSec);
  // Catches an end typed at or before the start; the dialog stays open for a correction.
  if (RangeEndSec <= RangeStartSec) {
    messages_.Show("Warning", "The trim end must be later than the trim start.", MessageIcon::Warning);
    return;
  }
  const TTrimStore store = TrimToStore(RangeStartSec, RangeEndSec, TitleSec);
  rec_->TrimStart = store.TrimStart;
  rec_->TrimLength = store.TrimLength;
  storedLengthSec_ = store.LengthSec;
  accept();
}

void TfrmTrim::done(int result) {
  // accept, reject and Escape all end here, so the player stops however the dialog closes.
  FFPlayer.Stop(true);
  QDialog::done(result);
}

}  // namespace kx
