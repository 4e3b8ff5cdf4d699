/*
 * Builds the modal preference dialog from groups of widgets and fills it from the settings file
 * each time it is shown. showEvent reads the snapshot settings and the separate values for
 * parallel titles, disc naming, automatic cropping and subtitle files. Default resets only the
 * widgets, and Ok stores them all before accepting. Browse stores a chosen snapshot folder at
 * once, while Open uses the folder in the settings file, not the field. Each pair of size and
 * format boxes keeps at least one box ticked.
 */
#include "window/preference_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "app/application_title.h"
#include "app/exception_report.h"
#include "app/folder_settings.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "conversion/output_naming.h"
#include "conversion/auto_crop.h"
#include "conversion/subtitle_file.h"
#include "window/desktop_links.h"
#include "controls/dialog_keys.h"

namespace kx {
namespace {

// Sets the object name alongside the caption; an & in the caption marks the keyboard accelerator.
QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrmPreference::TfrmPreference(std::string settingsIni, MessageBoxes& messages, FolderChooser chooser,
                               QWidget* parent)
    : QDialog(parent), settingsIni_(std::move(settingsIni)), messages_(messages), chooser_(std::move(chooser)) {
  setObjectName("frmPreference");
  setWindowTitle("Preference");
  setModal(true);

  edtSnapDirectory = new QLineEdit(this);
  edtSnapDirectory->setObjectName("edtSnapDirectory");
  edtSnapDirectory->setReadOnly(true);
  auto* btnOpen = Button("btnOpen", "&Open", this);
  auto* btnBrows = Button("btnBrows", "&Brows", this);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPreference::btnOpenClick);
  connect(btnBrows, &QPushButton::clicked, this, &TfrmPreference::btnBrowsClick);
  // The folder gets the dialog's whole width, the buttons go beside its caption.
  auto* folderRow = new QGridLayout;
  folderRow->addWidget(new QLabel("Snapshot folder:", this), 0, 0);
  folderRow->setColumnStretch(0, 1);
  folderRow->addWidget(btnOpen, 0, 1);
  folderRow->addWidget(btnBrows, 0, 2);
  folderRow->addWidget(edtSnapDirectory, 1, 0, 1, 3);

  auto* btnOk = Button("btnOk", "&Ok", this);
  auto* btnCancel = Button("btnCancel", "&Cancel", this);
  auto* btnDefault = Button("btnDefault", "&Default", this);
  connect(btnOk, &QPushButton::clicked, this, &TfrmPreference::btnOkClick);
  // Cancel only rejects: the values in the widgets are stored by btnOkClick alone, so they are
  // dropped, apart from a folder that Browse has already stored.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmPreference::btnDefaultClick);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDefault);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(CreateSnapshotGroups());
  layout->addWidget(CreatePriorityGroup());
  layout->addLayout(CreateParallelRow());
  ckNameAfterDisc = CheckBox("ckNameAfterDisc", "&Name files after the disc", this);
  ckNameAfterDisc->setToolTip("\"<volume label> - Title 1.mp4\" instead of \"DVD Title 1.mp4\"");
  layout->addWidget(ckNameAfterDisc);
  ckAutoCrop = CheckBox("ckAutoCrop", "Crop black bars &automatically", this);
  layout->addWidget(ckAutoCrop);
  ckSrtFiles = CheckBox("ckSrtFiles", "Write subtitles as &text (.srt) beside each file", this);
  ckSrtFiles->setToolTip("The chosen subtitle stream, read from the disc's pictures, in \"DVD Title 1_(new).srt\"");
  layout->addWidget(ckSrtFiles);
  layout->addStretch();
  layout->addLayout(buttons);
  MakeOkTheEnterKey(*this, *btnOk);
}

// Sizes and formats are check boxes, not radio buttons, so both boxes of a pair may be ticked;
// KeepOneTicked only stops the last one being cleared.
QWidget* TfrmPreference::CreateSnapshotGroups() {
  auto* panel = new QWidget(this);
  auto* sizes = new QGroupBox("Snapshot size:", panel);
  ckFullSize = CheckBox("ckFullSize", "Full Size", sizes);
  ckSmallSize = CheckBox("ckSmallSize", "Small Size", sizes);
  auto* sizesLayout = new QVBoxLayout(sizes);
  sizesLayout->addWidget(ckFullSize);
  sizesLayout->addWidget(ckSmallSize);

  auto* formats = new QGroupBox("Snapshot format:", panel);
  ckBmp = CheckBox("ckBmp", "BMP", formats);
  ckJpg = CheckBox("ckJpg", "JPG", formats);
  spedCmp = new QSpinBox(formats);
  spedCmp->setObjectName("spedCmp");
  trcCmp = new QSlider(Qt::Horizontal, formats);
  trcCmp->setObjectName("trcCmp");
  spedCmp->setRange(1, 100);
  trcCmp->setRange(1, 100);
  auto* formatsLayout = new QGridLayout(formats);
  formatsLayout->addWidget(ckBmp, 0, 0);
  formatsLayout->addWidget(ckJpg, 0, 1);
  formatsLayout->addWidget(new QLabel("Jpg Compression Quality:", formats), 1, 0);
  formatsLayout->addWidget(spedCmp, 1, 1);
  formatsLayout->addWidget(trcCmp, 2, 0, 1, 2);
  formatsLayout->addWidget(new QLabel("(The higher the value, the better the image quality.)", formats), 3, 0, 1, 2);

  // clicked is emitted only for user action, after the state has changed, so KeepOneTicked sees
  // the new state; setChecked from ShowSettings does not reach it.
  connect(ckFullSize, &QCheckBox::clicked, this, [this] { KeepOneTicked(ckFullSize, ckSmallSize); });
  connect(ckSmallSize, &QCheckBox::clicked, this, [this] { KeepOneTicked(ckSmallSize, ckFullSize); });
  connect(ckBmp, &QCheckBox::clicked, this, [this] { KeepOneTicked(ckBmp, ckJpg); });
  connect(ckJpg, &QCheckBox::clicked, this, [this] { KeepOneTicked(ckJpg, ckBmp); });
  // The quality applies to JPEG pictures only.
  connect(ckJpg, &QCheckBox::toggled, this, [this](bool ticked) {
    spedCmp->setEnabled(ticked);
    trcCmp->setEnabled(ticked);
  });
  // Slider and spin box mirror each other over the same 1 to 100 range; the two links do not loop,
  // because setValue emits valueChanged only when the value differs.
  connect(trcCmp, &QSlider::valueChanged, spedCmp, &QSpinBox::setValue);
  connect(spedCmp, &QSpinBox::valueChanged, trcCmp, &QSlider::setValue);

  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sizes);
  layout->addWidget(formats, 1);
  return panel;
}

QWidget* TfrmPreference::CreatePriorityGroup() {
  auto* group = new QGroupBox("Work priority", this);
  group->setObjectName("rdGrpPriority");
  priority_ = new QButtonGroup(group);
  auto* layout = new QHBoxLayout(group);
  // Ids 0 to 3 follow the order Idle, Normal, Lower, Lowest; the stored priority is used directly
  // as this id in ShowSettings and btnOkClick.
  int id = 0;
  for (const char* item : {"Idle", "Normal", "Lower", "Lowest"}) {
    auto* button = new QRadioButton(item, group);
    priority_->addButton(button, id++);
    layout->addWidget(button);
  }
  return group;
}

QLayout* TfrmPreference::CreateParallelRow() {
  spedParallel = new QSpinBox(this);
  spedParallel->setObjectName("spedParallel");
  // The upper bound comes from MaxParallelTitles; a stored value outside 1 to that bound is
  // clamped by the spin box when shown.
  spedParallel->setRange(1, MaxParallelTitles());
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel("Titles converted at once:", this);
  caption->setBuddy(spedParallel);
  row->addWidget(caption);
  row->addWidget(spedParallel);
  row->addStretch();
  return row;
}

void TfrmPreference::showEvent(QShowEvent* event) {
  // Runs on every show, so a size the user gives the dialog lasts only until it is closed.
  resize(480, 414);
  SnapshotSettings settings = ReadSnapshotSettings(settingsIni_);
  // A fallback folder that cannot be stored is shown all the same, with
  // every other stored value, and told once the dialog is up.
  std::optional<SettingsError> notSaved;
  // Assigned before the try, so that if CheckFolderSetting throws, the field shows DefaultFolder
  // rather than the folder ReadSnapshotSettings returned.
  settings.folder = DefaultFolder();
  try {
    settings.folder = CheckFolderSetting(settingsIni_, kSnapOutPutDirKey);
  } catch (const SettingsError& error) {
    notSaved = error;
  }
  ShowSettings(settings);
  spedParallel->setValue(ReadParallelTitles(settingsIni_));
  ckNameAfterDisc->setChecked(ReadNameAfterDisc(settingsIni_));
  ckAutoCrop->setChecked(ReadAutoCrop(settingsIni_));
  ckSrtFiles->setChecked(ReadWriteSubtitleFiles(settingsIni_));
  QDialog::showEvent(event);
  // The error is copied into the lambda because notSaved ends with showEvent; the zero-delay timer
  // runs the report from the event loop after the show has finished.
  if (notSaved)
    QTimer::singleShot(0, this, [this, error = *notSaved] { ReportException(messages_, ApplicationTitle(), error); });
}

void TfrmPreference::ShowSettings(const SnapshotSettings& settings) {
  edtSnapDirectory->setText(QString::fromStdString(settings.folder));
  ckFullSize->setChecked(settings.fullSize);
  ckSmallSize->setChecked(settings.smallSize);
  ckBmp->setChecked(settings.bmp);
  ckJpg->setChecked(settings.jpg);
  // Set directly as well as through the toggled link: setChecked emits toggled only on a change,
  // and the enabled state must match even when JPG keeps its state.
  spedCmp->setEnabled(settings.jpg);
  trcCmp->setEnabled(settings.jpg);
  spedCmp->setValue(settings.jpgQuality);
  // Expects settings.priority to be one of the ids 0 to 3 given in CreatePriorityGroup.
  priority_->button(settings.priority)->setChecked(true);
}

// Runs after the click has changed the state. If that left both boxes clear, the clicked one is
// ticked again. Example: with only JPG ticked, clicking JPG clears it, both boxes are then clear,
// so JPG is set back.
void TfrmPreference::KeepOneTicked(QCheckBox* clicked, QCheckBox* other) {
  if (!clicked->isChecked() && !other->isChecked()) clicked->setChecked(true);
}

// Only the widgets change; nothing is stored until Ok.
void TfrmPreference::btnDefaultClick() {
  ShowSettings(DefaultSnapshotSettings());
  spedParallel->setValue(DefaultParallelTitles());
  ckNameAfterDisc->setChecked(false);
  ckAutoCrop->setChecked(false);
  ckSrtFiles->setChecked(false);
}

void TfrmPreference::btnOkClick() {
  SnapshotSettings settings;
  settings.folder = edtSnapDirectory->text().toStdString();
  settings.fullSize = ckFullSize->isChecked();
  settings.smallSize = ckSmallSize->isChecked();
  settings.bmp = ckBmp->isChecked();
  settings.jpg = ckJpg->isChecked();
  settings.jpgQuality = spedCmp->value();
  settings.priority = priority_->checkedId();
  StoreSnapshotSettings(settingsIni_, settings);
  StoreParallelTitles(settingsIni_, spedParallel->value());
  StoreNameAfterDisc(settingsIni_, ckNameAfterDisc->isChecked());
  StoreAutoCrop(settingsIni_, ckAutoCrop->isChecked());
  StoreWriteSubtitleFiles(settingsIni_, ckSrtFiles->isChecked());
  accept();
}

// The folder the snapshots go to: after "Default" the field shows a folder
// that is not stored until Ok.
void TfrmPreference::btnOpenClick() {
  const std::string folder = ReadString(settingsIni_, kSettingsSection, kSnapOutPutDirKey, DefaultFolder());
  // Reads the settings file, not the field; a stored path of two characters or fewer opens
  // nothing.
  if (folder.size() > 2) OpenOnDesktop(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void TfrmPreference::btnBrowsClick() {
  // The shown folder is read before the chooser runs and goes to StoreChosenFolder with the chosen
  // one; the chooser starts from the stored folder, not from the field.
  const std::string shown = edtSnapDirectory->text().toStdString();
  const std::string chosen = chooser_(ReadString(settingsIni_, kSettingsSection, kSnapOutPutDirKey, DefaultFolder()));
  // The field changes only when a folder was stored, and that store happens before Ok, so Cancel
  // does not undo it.
  if (const auto stored = StoreChosenFolder(settingsIni_, kSnapOutPutDirKey, chosen, shown, messages_))
    edtSnapDirectory->setText(QString::fromStdString(*stored));
}

}  // namespace kx
