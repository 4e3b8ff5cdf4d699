#pragma once
// The progress window: started modally once the tasks of a run are
// registered, it starts the encoder with the run's titles at once, names
// every running title, follows the first of them (labels, bar, live picture),
// fills the title list's "Progress" column, offers Pause, Resume and Cancel,
// and at the run end runs the after-conversion actions (when the last task
// finished) and closes. Created on the first run and kept. Main thread only.
#include <QDialog>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "conversion/conversion_start.h"
#include "conversion/task_outcome.h"
#include "conversion/ui/conversion_host.h"
#include "engine/component/ff_encoder.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kx {

class TPictureBox;
class TPictureButton;

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProgress(QWidget* parent = nullptr);

  // Runs every task of `encoder` as `started` registered them (each task's
  // row of `host`'s title list, its file and length). Returns after the run
  // end, with the encoder's list cleared and the window closed; what became
  // of each task is then in Outcomes(), for the run-end report. The
  // encoder's progress, preview and terminate events belong to the window
  // for that time.
  void Run(TFFEncoder& encoder, ConversionHost& host, StartedConversion& started, MessageBoxes& boxes);

  // What became of each task of the last run, in task order.
  const std::vector<TaskOutcome>& Outcomes() const { return outcomes_; }

  // The encoder's latest preview picture of this run (none before the first).
  const TBitmap& PreviewPicture() const { return preview_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Any close request (Cancel, the close button, Escape) stops the run; the
  // window closes at the run end that follows.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  void btnPauseClick();
  void btnResumeClick();
  // The run's latest preview picture and the box as shown, into the snapshot files.
  void imgbtnSnapClick();
  void Timer1Timer();
  // Main thread, while the worker waits.
  void CCAVCProgress(const TProgressInfo& info);
  void CCAVCPreviewBitmap(const TPreviewInfo& info);
  // Main thread, in the order the encoder raised the ends.
  void CCAVCTerminate(const TTerminateInfo& info);
  void SetBindings(bool on);
  bool KnownTask(int taskIndex) const;
  // The running task that the labels, the bar and the picture follow: the
  // first in the list (-1 before any report).
  int FollowedTask() const { return runningTasks_.empty() ? -1 : runningTasks_.begin()->first; }
  // The running titles' numbers and names, and the followed task's last report.
  void ShowRunningTitles();
  // The whole run's time left, at its pace so far; none while unknown.
  std::optional<double> RunSecondsLeft() const;

  TPictureBox* imgPreview = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblLength = nullptr;
  QLabel* lblSize = nullptr;
  QLabel* lblSpeed = nullptr;
  QLabel* lblTimeLeft = nullptr;
  QLabel* lblRunTimeLeft = nullptr;
  QLabel* lblProgress = nullptr;
  QLabel* lblOutput = nullptr;
  QProgressBar* progbarFile = nullptr;
  QPushButton* btnPause = nullptr;
  QPushButton* btnResume = nullptr;
  QPushButton* btnCancel = nullptr;
  TPictureButton* imgbtnSnap = nullptr;
  QCheckBox* ckOpen = nullptr;
  QCheckBox* ckShutDown = nullptr;
  QTimer* Timer1 = nullptr;

  TFFEncoder* encoder_ = nullptr;
  ConversionHost* host_ = nullptr;
  MessageBoxes* boxes_ = nullptr;
  StartedConversion* started_ = nullptr;
  TBitmap preview_;
  bool running_ = false;  // from the encoder's start to the run end
  using Clock = std::chrono::steady_clock;
  Clock::time_point runStart_;
  std::map<int, Clock::time_point> taskStarts_;  // by task index: its first report
  std::map<int, TProgressInfo> runningTasks_;  // tasks that have reported progress and not ended: their last report
  bool lastTaskFinished_ = false;
  std::map<int, TaskOutcome> endedTasks_;  // by task index, during the run
  std::vector<TaskOutcome> outcomes_;  // of the last run, once it has ended
  std::string shutDownRefusal_;  // why the power-off after the run did not start
};

}  // namespace kx
