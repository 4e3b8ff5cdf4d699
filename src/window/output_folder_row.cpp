/*
 * Shows the output folder in a read-only field, with Browse to change it and Open to show it on
 * the desktop. Browse runs the injected chooser from the stored folder and stores the result
 * through StoreChosenFolder. Open uses the stored folder. The field only displays: StoredFolder
 * reads the settings file on every call, falling back to DefaultFolder, so Open may use a folder
 * other than the text shown.
 */
#include "window/output_folder_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/folder_settings.h"
#include "app/global_object.h"
#include "app/settings_store.h"
#include "profiles/ui/list_colours.h"
#include "window/desktop_links.h"

namespace kx {

TOutputFolderRow::TOutputFolderRow(MessageBoxes& messages, FolderChooser chooser, QWidget* parent)
    : QWidget(parent), messages_(messages), chooser_(std::move(chooser)) {
  auto* lblDirectory = new QLabel("Output Directory:", this);
  edDirectory = new QLineEdit(this);
  edDirectory->setObjectName("edDirectory");
  edDirectory->setReadOnly(true);
  QPalette colours = edDirectory->palette();
  colours.setColor(QPalette::Base, kFieldBackground);
  edDirectory->setPalette(colours);
  lblDirectory->setBuddy(edDirectory);
  auto* btnBrows = new QPushButton("Browse", this);
  btnBrows->setObjectName("btnBrows");
  auto* btnOpen = new QPushButton("Open", this);
  btnOpen->setObjectName("btnOpen");
  connect(btnBrows, &QPushButton::clicked, this, &TOutputFolderRow::btnBrowsClick);
  connect(btnOpen, &QPushButton::clicked, this, &TOutputFolderRow::btnOpenClick);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblDirectory);
  layout->addWidget(edDirectory, 1);
  layout->addWidget(btnBrows);
  layout->addWidget(btnOpen);
}

void TOutputFolderRow::ShowFolder(const std::string& folder) { edDirectory->setText(QString::fromStdString(folder)); }

std::string TOutputFolderRow::Folder() const { return edDirectory->text().toStdString(); }

void TOutputFolderRow::btnBrowsClick() {
  const std::string chosen = chooser_(StoredFolder());
  const std::string& ini = GlobalObject->SettingsIniName();
  // StoreChosenFolder gets the chosen folder, the folder now shown and the message boxes; when it
  // yields no value, the field keeps its text.
  if (const auto stored = StoreChosenFolder(ini, kOutPutDirKey, chosen, Folder(), messages_)) ShowFolder(*stored);
}

void TOutputFolderRow::ShowStoredFolder() { ShowFolder(StoredFolder()); }

std::string TOutputFolderRow::StoredFolder() const {
  return ReadString(GlobalObject->SettingsIniName(), kSettingsSection, kOutPutDirKey, DefaultFolder());
}

void TOutputFolderRow::btnOpenClick() {
  // The length test is on the shown text, but the path opened is the stored one; a field of two
  // characters or fewer opens nothing.
  if (Folder().size() > 2) OpenOnDesktop(QUrl::fromLocalFile(QString::fromStdString(StoredFolder())));
}

}  // namespace kx
