/*
 * Implements a modal folder chooser that shows a QFileSystemModel in a tree view with only its
 * name column. Choose selects the start folder, or the root when that fails, runs the dialog and
 * returns SelectedDir. Ok fills SelectedDir; Cancel, Escape or closing the window clear it. The
 * model loads folders asynchronously, so the selection is scrolled into view again each time a
 * folder on its path finishes loading, and once more just after the dialog appears.
 */
#include "window/directory_chooser.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/application_title.h"
#include "app/message_boxes.h"
#include "app/optical_drive.h"
#include "controls/dialog_keys.h"

namespace kx {

TfmDirectory::TfmDirectory(MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), messages_(messages), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)) {
  setObjectName("fmDirectory");
  setWindowTitle("Browse");
  setModal(true);

  // Folders only; the model's invisible root holds "/" as the one top node.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath("/");
  tree_->setObjectName("tvFolders");
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  // Column 0 holds the names; the model's size, type and date columns are hidden.
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  // Ok is offered only while a folder is selected.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { btnOk->setEnabled(current.isValid()); });
  // The model lists folders on its own thread: the selected folder gets its
  // row only once the folders above it are listed, so it is scrolled to again then.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
    const QString selected = model_->filePath(tree_->currentIndex());
    // Prefix test: when "/home" finishes loading and "/home/me/out" is selected, the selection is
    // scrolled again, because its row may only now have its final position.
    if (selected.startsWith(folder)) ShowSelection();
  });

  btnOk = new QPushButton("Ok", this);
  btnOk->setObjectName("btnOk");
  btnOk->setEnabled(false);
  auto* btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnOk, &QPushButton::clicked, this, &TfmDirectory::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmDirectory::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please select an output directory:", this));
  layout->addWidget(tree_, 1);
  layout->addLayout(buttons);
  MakeOkTheEnterKey(*this, *btnOk);
}

void TfmDirectory::showEvent(QShowEvent* event) {
  // The size is set on every show, so a size the user dragged to last time is not kept.
  resize(322, 351);
  QDialog::showEvent(event);
  // The scroll is deferred to the next pass of the event loop, so the tree has its final geometry
  // before the selection is centred.
  QTimer::singleShot(0, this, &TfmDirectory::ShowSelection);
}

void TfmDirectory::ShowSelection() {
  if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

std::string TfmDirectory::Choose(const std::string& start) {
  // The dialog is reused, so the selection is redone on every call from the given start folder.
  if (!SelectFolder(start)) SelectFolder("/");
  exec();
  return SelectedDir;
}

bool TfmDirectory::SelectFolder(const std::string& folder) {
  const QModelIndex index = model_->index(QString::fromStdString(folder));
  // An empty path, a path the model does not know and a path naming a file are all refused.
  if (folder.empty() || !index.isValid() || !model_->isDir(index)) return false;
  // Every ancestor is expanded so that the selected row can be shown inside the tree.
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) tree_->expand(above);
  tree_->setCurrentIndex(index);
  ShowSelection();
  return true;
}

void TfmDirectory::btnOkClick() {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return;
  const std::string folder = model_->filePath(current).toStdString();
  // Nothing is accepted here, so exec keeps running and the user can pick another folder.
  if (IsOnOpticalDrive(folder)) {
    SelectedDir.clear();
    messages_.Show(ApplicationTitle(),
                   "Output folder cannot be located in CD-ROM.Please select another folder.",
                   MessageIcon::Information);
    return;
  }
  SelectedDir = folder;
  accept();
}

void TfmDirectory::reject() {
  // SelectedDir is cleared before the base reject, so Choose returns an empty string for Cancel,
  // Escape and the close button alike.
  SelectedDir.clear();
  QDialog::reject();
}

}  // namespace kx
