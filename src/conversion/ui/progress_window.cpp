#include "conversion/ui/progress_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "conversion/conversion_start.h"
#include "conversion/progress_texts.h"
#include "conversion/ui/power_off.h"
#include "conversion/ui/main_thread_pump.h"
#include "conversion/ui/picture_box.h"
#include "conversion/ui/preview_window.h"
#include "conversion/ui/sleep_inhibitor.h"
#include "controls/picture_button.h"
#include "preview/snapshot.h"

namespace kx {
namespace {

// The small snapshot: the preview box as shown, scaled to a fixed size (the
// box's shape to within half a pixel).
constexpr int kSmallSnapshotWidth = 372;
constexpr int kSmallSnapshotHeight = 210;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* AddValueRow(QGridLayout* grid, const char* caption, const char* name) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(caption), row, 0);
  auto* value = new QLabel;
  value->setObjectName(name);
  grid->addWidget(value, row, 1);
  return value;
}

QPushButton* Button(const char* text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

QCheckBox* CheckBox(const char* text, const char* name) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("frmProgress");
  setWindowTitle("Progress");
  setFixedSize(420, 520);
  BuildControls();
  InstallMainThreadPump();
  RegisterPreviewWindow();
}

void TfrmProgress::BuildControls() {
  imgPreview = new TPictureBox;
  imgPreview->setObjectName("imgPreview");
  imgPreview->setFixedSize(396, 224);

  auto* values = new QGridLayout;
  values->setColumnStretch(1, 1);
  lblTime = AddValueRow(values, "Current Time:", "lblTime");
  lblLength = AddValueRow(values, "Length:", "lblLength");
  lblSize = AddValueRow(values, "File Size:", "lblSize");
  lblSpeed = AddValueRow(values, "Speed:", "lblSpeed");
  lblTimeLeft = AddValueRow(values, "Time Left:", "lblTimeLeft");
  lblRunTimeLeft = AddValueRow(values, "Total Time Left:", "lblRunTimeLeft");
  lblProgress = AddValueRow(values, "Progress:", "lblProgress");
  lblOutput = AddValueRow(values, "File:", "lblOutput");

  progbarFile = new QProgressBar;
  progbarFile->setObjectName("progbarFile");
  ckOpen = CheckBox("Open the output folder after conversion", "ckOpen");
  ckShutDown = CheckBox("Shut down computer after conversion", "ckShutDown");

  btnPause = Button("Pause", "btnPause");
  btnResume = Button("Resume", "btnResume");
  btnCancel = Button("Cancel", "btnCancel");
  connect(btnPause, &QPushButton::clicked, this, &TfrmProgress::btnPauseClick);
  connect(btnResume, &QPushButton::clicked, this, &TfrmProgress::btnResumeClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::close);
  imgbtnSnap = new TPictureButton(Glyph::Snapshot, {}, QSize(30, 26), this);
  imgbtnSnap->setObjectName("imgbtnSnap");
  imgbtnSnap->setToolTip("Save snapshot picture");
  connect(imgbtnSnap, &QAbstractButton::clicked, this, &TfrmProgress::imgbtnSnapClick);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(imgbtnSnap);
  buttons->addStretch();
  buttons->addWidget(btnPause);
  buttons->addWidget(btnResume);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(imgPreview, 0, Qt::AlignHCenter);
  layout->addLayout(values);
  layout->addWidget(progbarFile);
  layout->addWidget(ckOpen);
  layout->addWidget(ckShutDown);
  layout->addStretch();
  layout->addLayout(buttons);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TfrmProgress::Timer1Timer);
}

void TfrmProgress::Run(TFFEncoder& encoder, ConversionHost& host, StartedConversion& started,
                       MessageBoxes& boxes) {
  encoder_ = &encoder;
  host_ = &host;
  boxes_ = &boxes;
  started_ = &started;
  outcomes_.clear();
  endedTasks_.clear();
  taskStarts_.clear();
  for (QLabel* label : {lblSpeed, lblTimeLeft, lblRunTimeLeft}) label->clear();
  runStart_ = Clock::now();
  shutDownRefusal_.clear();
  SetBindings(true);
  {
    const TSleepInhibitor awake("Converting DVD titles");
    exec();
  }
  SetBindings(false);
  // Tasks side by side end in any order; the report keeps the list's.
  for (auto& [task, outcome] : endedTasks_) outcomes_.push_back(std::move(outcome));
  if (!shutDownRefusal_.empty()) boxes.Show("Warning", shutDownRefusal_, MessageIcon::Warning);
  encoder_ = nullptr;
  host_ = nullptr;
  boxes_ = nullptr;
  started_ = nullptr;
}

void TfrmProgress::imgbtnSnapClick() {
  if (host_ == nullptr || preview_.Width <= 0 || preview_.Height <= 0) return;
  const TBitmap small = StretchedBitmap(BitmapOf(imgPreview->Canvas()), kSmallSnapshotWidth, kSmallSnapshotHeight);
  SaveSnapshot(host_->SettingsIni(), preview_, small, *boxes_);
}

void TfrmProgress::SetBindings(bool on) {
  if (!on) {
    encoder_->SetOnProgress({});
    encoder_->SetOnPreviewBitmap({});
    encoder_->SetOnTerminate({});
    return;
  }
  encoder_->SetOnProgress([this](TFFEncoder*, PProgressInfo info) { CCAVCProgress(*info); });
  encoder_->SetOnPreviewBitmap([this](TFFEncoder*, const TPreviewInfo& info) { CCAVCPreviewBitmap(info); });
  // Ends come on short-lived threads, one after the other; queued to this
  // window they keep their order, and a Stop waiting in the main thread
  // never waits for the window.
  encoder_->SetOnTerminate([this](TFFEncoder*, const TTerminateInfo& info) {
    QMetaObject::invokeMethod(this, [this, info] { CCAVCTerminate(info); }, Qt::QueuedConnection);
  });
  encoder_->SetPreviewBitmap(started_ == nullptr || started_->PicturesDecoded);
}

void TfrmProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous() || running_ || !encoder_) return;
  for (QLabel* label : {lblTime, lblLength, lblSize, lblProgress, lblOutput}) label->clear();
  ckOpen->setChecked(true);
  btnPause->setEnabled(true);
  btnResume->setEnabled(false);
  btnCancel->setEnabled(true);
  preview_.Resize(0, 0);
  imgPreview->Clear();
  Timer1->start();
  progbarFile->setRange(0, 100);
  progbarFile->setValue(0);
  running_ = true;
  runningTasks_.clear();
  lastTaskFinished_ = false;
  encoder_->StartTask(started_->TitlesAtOnce);
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
  if (!running_) {
    event->accept();
    done(Rejected);
    return;
  }
  // The stopped tasks finish on their workers (a trailer to write, an
  // encoder to drain) while this window goes on painting; their ends and the
  // run end, queued behind them, arrive through the event loop, and the run
  // end closes the window.
  event->ignore();
  if (!btnCancel->isEnabled()) return;  // cancelled already
  for (QPushButton* button : {btnPause, btnResume, btnCancel}) button->setEnabled(false);
  encoder_->Stop(false);
}

void TfrmProgress::reject() { close(); }

void TfrmProgress::btnPauseClick() {
  encoder_->Pause();
  btnPause->setEnabled(false);
  btnResume->setEnabled(true);
}

void TfrmProgress::btnResumeClick() {
  encoder_->Resume();
  btnPause->setEnabled(true);
  btnResume->setEnabled(false);
}

void TfrmProgress::Timer1Timer() {
  if (preview_.Width > 0 && preview_.Height > 0) imgPreview->Draw(preview_);
}

bool TfrmProgress::KnownTask(int taskIndex) const {
  return taskIndex >= 0 && taskIndex < static_cast<int>(started_->TaskRows.size());
}

void TfrmProgress::CCAVCPreviewBitmap(const TPreviewInfo& info) {
  // The copy keeps its buffer from picture to picture.
  const int followed = FollowedTask();
  if (info.Bitmap && info.Bitmap->Width > 0 && info.Bitmap->Height > 0 && (followed < 0 || info.TaskIndex == followed))
    preview_ = *info.Bitmap;
}

void TfrmProgress::CCAVCProgress(const TProgressInfo& info) {
  if (!KnownTask(info.TaskIndex)) return;
  const int row = started_->TaskRows[info.TaskIndex];
  const int percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
  host_->SetProgressCell(row, PercentText(percent));
  taskStarts_.try_emplace(info.TaskIndex, Clock::now());
  runningTasks_[info.TaskIndex] = info;
  ShowRunningTitles();
}

void TfrmProgress::ShowRunningTitles() {
  if (runningTasks_.empty()) return;  // the last ones stay shown
  // When the followed task ends, the next one's figures show at once, not
  // the ended one's until the next report.
  const TProgressInfo& followed = runningTasks_.begin()->second;
  progbarFile->setValue(ProgressPercent(followed.CurrentDuration, followed.TotalDuration));
  lblTime->setText(Text(ProgressSecondsText(followed.CurrentDuration)));
  lblLength->setText(Text(ProgressSecondsText(followed.TotalDuration)));
  lblSize->setText(Text(ProgressSizeText(followed.CurrentSize)));
  lblSpeed->setText(Text(SpeedText(followed.FPS)));
  const double followedSeconds =
      std::chrono::duration<double>(Clock::now() - taskStarts_.at(runningTasks_.begin()->first)).count();
  lblTimeLeft->setText(
      Text(TimeLeftText(SecondsLeft(followedSeconds, followed.CurrentDuration, followed.TotalDuration))));
  lblRunTimeLeft->setText(Text(TimeLeftText(RunSecondsLeft())));
  // A task whose end is still on its way to the window is not named beside
  // the one that started after it, unless it is the last still shown.
  const bool someGoOn = std::any_of(runningTasks_.begin(), runningTasks_.end(),
                                    [this](const auto& entry) { return !encoder_->TaskEnded(entry.first); });
  std::string numbers, captions;
  for (const auto& [task, report] : runningTasks_) {
    if (someGoOn && encoder_->TaskEnded(task)) continue;
    numbers += (numbers.empty() ? "" : " ") + TaskNumberText(task, encoder_->TasksCount());
    captions += (captions.empty() ? "" : ", ") + ShortCaption(host_->RowCaption(started_->TaskRows[task]));
  }
  lblProgress->setText(Text(numbers));
  lblOutput->setText(Text(captions));
}

std::optional<double> TfrmProgress::RunSecondsLeft() const {
  // Media time of the whole run: an ended title counts whole (a failed one
  // leaves nothing to wait for), a running one as far as it has come.
  std::int64_t totalUs = 0, doneUs = 0;
  for (std::size_t task = 0; task < started_->AskedDurationsUs.size(); ++task) {
    const std::int64_t askedUs = started_->AskedDurationsUs[task];
    if (askedUs < 0) return std::nullopt;
    totalUs += askedUs;
    if (endedTasks_.count(static_cast<int>(task)))
      doneUs += askedUs;
    else if (const auto running = runningTasks_.find(static_cast<int>(task)); running != runningTasks_.end())
      doneUs += std::min(running->second.CurrentDuration, askedUs);
  }
  return SecondsLeft(std::chrono::duration<double>(Clock::now() - runStart_).count(), doneUs, totalUs);
}

void TfrmProgress::CCAVCTerminate(const TTerminateInfo& info) {
  if (info.TaskIndex < 0) {
    encoder_->ClearTasks();
    Timer1->stop();
    running_ = false;
    // Only now, when no title converts any more, and only when the last
    // ticked title finished and every ticked title became a task.
    if (lastTaskFinished_ && static_cast<int>(started_->TaskRows.size()) == host_->TickedRowCount()) {
      if (ckOpen->isChecked()) host_->OpenOutputFolder();
      if (ckShutDown->isChecked()) shutDownRefusal_ = ShutDownComputer();
    }
    accept();
    return;
  }
  if (!KnownTask(info.TaskIndex)) return;
  const int row = started_->TaskRows[info.TaskIndex];
  const TaskOutcome& outcome =
      endedTasks_.emplace(info.TaskIndex, TaskEnded(*started_, host_->RowCaption(row), info)).first->second;
  host_->SetProgressCell(row, EndedProgressText(outcome));
  runningTasks_.erase(info.TaskIndex);
  // The figures follow the next running task, or stay with this one.
  const bool stillShown = runningTasks_.empty();
  ShowRunningTitles();
  if (!info.Finished) return;
  if (stillShown) progbarFile->setValue(100);
  if (info.TaskIndex + 1 == static_cast<int>(started_->TaskRows.size())) lastTaskFinished_ = true;
}

}  // namespace kx
