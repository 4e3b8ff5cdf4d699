/*
 * Shows the run-end report: the rows and the summary line come from ReportRows and ReportSummary,
 * fed with the outcomes and the state of the remove-cancelled box. Ticking the box stores the
 * choice in the settings and rebuilds the rows at once. Files are only removed when the dialog
 * closes, in done. ShowRunReport clears the files not kept before the dialog is built, so the rows
 * and the box see the outcomes after that step.
 */
#include "conversion/ui/run_report_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/settings_store.h"
#include "controls/dialog_keys.h"

namespace kx {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Cancelled, like any value the switch does not name, falls through to the stop icon after the
// switch.
QStyle::StandardPixmap IconOf(ReportRow::Kind kind) {
  switch (kind) {
    case ReportRow::Kind::Converted:
      return QStyle::SP_DialogApplyButton;
    case ReportRow::Kind::Damaged:
      return QStyle::SP_MessageBoxWarning;
    case ReportRow::Kind::Failed:
      return QStyle::SP_MessageBoxCritical;
    case ReportRow::Kind::Cancelled:
      break;
  }
  return QStyle::SP_MediaStop;
}

}  // namespace

TfrmRunReport::TfrmRunReport(std::vector<TaskOutcome> outcomes, ConversionHost& host, MessageBoxes& boxes,
                             QWidget* parent)
    : QDialog(parent), outcomes_(std::move(outcomes)), host_(host), boxes_(boxes) {
  setObjectName("frmRunReport");
  setWindowTitle("Conversion Report");
  BuildControls();
  ShowRows();
}

void TfrmRunReport::BuildControls() {
  lblSummary = new QLabel;
  lblSummary->setObjectName("lblSummary");

  lvReport = new QTreeWidget;
  lvReport->setObjectName("lvReport");
  lvReport->setHeaderLabels({"Title", "Result", "Details"});
  lvReport->setRootIsDecorated(false);
  lvReport->setSelectionMode(QAbstractItemView::NoSelection);
  lvReport->setFocusPolicy(Qt::NoFocus);
  lvReport->header()->setStretchLastSection(true);
  lvReport->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  ckRemoveCancelled = new QCheckBox("Remove the files of cancelled titles");
  ckRemoveCancelled->setObjectName("ckRemoveCancelled");
  // The stored choice is shown even when no cancelled files exist and the box is disabled.
  ckRemoveCancelled->setChecked(ReadBool(host_.SettingsIni(), kSettingsSection, kRemoveCancelledKey, false));
  ckRemoveCancelled->setEnabled(HasCancelledFiles(outcomes_));
  // Connected to clicked, not toggled, so the setChecked above does not write the setting back.
  connect(ckRemoveCancelled, &QCheckBox::clicked, this, &TfrmRunReport::ckRemoveCancelledClick);

  btnOpenFolder = new QPushButton("Open folder");
  btnOpenFolder->setObjectName("btnOpenFolder");
  connect(btnOpenFolder, &QPushButton::clicked, this, [this] { host_.OpenOutputFolder(); });
  btnClose = new QPushButton("Close");
  btnClose->setObjectName("btnClose");
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ckRemoveCancelled);
  buttons->addStretch();
  buttons->addWidget(btnOpenFolder);
  buttons->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary);
  layout->addWidget(lvReport);
  layout->addLayout(buttons);
  MakeOkTheEnterKey(*this, *btnClose);
  resize(640, 300);
}

void TfrmRunReport::ShowRows() {
  // The rows depend on the box, so the same outcomes read differently when removal is chosen.
  const std::vector<ReportRow> rows = ReportRows(outcomes_, ckRemoveCancelled->isChecked());
  lblSummary->setText(Text(ReportSummary(rows)));
  // ShowRows runs again on every click of the box, so the old rows go first.
  lvReport->clear();
  for (const ReportRow& row : rows) {
    auto* item = new QTreeWidgetItem(lvReport, {Text(row.Title), Text(row.ResultText), Text(row.Details)});
    item->setIcon(1, style()->standardIcon(IconOf(row.Result)));
    // The full details stay readable in the tooltip when the column cuts them off.
    item->setToolTip(2, Text(row.Details));
  }
}

void TfrmRunReport::ckRemoveCancelledClick(bool checked) {
  WriteBool(host_.SettingsIni(), kSettingsSection, kRemoveCancelledKey, checked);
  ShowRows();
}

void TfrmRunReport::done(int result) {
  // QDialog's accept and reject both end here, so Close and Escape remove alike; each file that
  // cannot be removed gets its own warning.
  if (ckRemoveCancelled->isChecked())
    for (const std::string& error : RemoveCancelledFiles(outcomes_))
      boxes_.Show("Warning", error, MessageIcon::Warning);
  QDialog::done(result);
}

void ShowRunReport(std::vector<TaskOutcome> outcomes, ConversionHost& host, MessageBoxes& boxes, QWidget* parent) {
  ClearFilesNotKept(outcomes);
  TfrmRunReport report(std::move(outcomes), host, boxes, parent);
  report.exec();
}

}  // namespace kx
