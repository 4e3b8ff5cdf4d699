#pragma once
// The run-end report: after the last task of a run, one modal window lists
// every title of the run and what became of it (converted, converted with
// damage, failed, cancelled), offers "Open folder", and lets the user remove
// the files of cancelled titles instead of keeping them (a choice stored in
// the settings). Enter and Escape close it. Main thread only.
#include <QDialog>
#include <vector>

#include "app/message_boxes.h"
#include "conversion/run_report.h"
#include "conversion/task_outcome.h"
#include "conversion/ui/conversion_host.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kx {

class TfrmRunReport : public QDialog {
 public:
  // `outcomes` with the files stopped tasks did not keep cleared (ClearFilesNotKept).
  TfrmRunReport(std::vector<TaskOutcome> outcomes, ConversionHost& host, MessageBoxes& boxes, QWidget* parent);

  // Closing removes the cancelled titles' files when the box says so.
  void done(int result) override;

 private:
  void BuildControls();
  void ShowRows();
  void ckRemoveCancelledClick(bool checked);

  QLabel* lblSummary = nullptr;
  QTreeWidget* lvReport = nullptr;
  QCheckBox* ckRemoveCancelled = nullptr;
  QPushButton* btnOpenFolder = nullptr;
  QPushButton* btnClose = nullptr;

  std::vector<TaskOutcome> outcomes_;
  ConversionHost& host_;
  MessageBoxes& boxes_;
};

// Keeps the stopped tasks' files under names that say so and shows the
// report of `outcomes` modally.
void ShowRunReport(std::vector<TaskOutcome> outcomes, ConversionHost& host, MessageBoxes& boxes, QWidget* parent);

}  // namespace kx
