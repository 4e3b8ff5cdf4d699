/*
 * Builds and runs the program's main window: the menu strip with the name and share buttons, a bar
 * of big picture buttons, the title list with its stream choice, a preview panel, the output
 * format and folder rows, a Start button and a hidden plug-in log. The constructor lays these out
 * and wires the menus and buttons; FormCreate creates the global object in the middle of
 * construction, and FormShow, run on the first show only, reads and repairs settings, fills the
 * drive menu and opens a pending drive. Opening a drive clears the list, loads the DVD library and
 * reads titles into the list; Start hands the ticked rows to the encoder CCAVC, then shows
 * progress and a run report. Most dialogs are made on first use and kept, but the watermark dialog
 * is replaced on each call and the crop dialog lives only for one call. Closing asks for
 * confirmation, saves the picker's group states, stops the player and the encoder and releases the
 * global object.
 */
#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

#include "app/application_title.h"
#include "app/disc_opening.h"
#include "app/exception_report.h"
#include "app/folder_settings.h"
#include "app/global_object.h"
#include "app/settings_store.h"
#include "base/program_folder.h"
#include "app/title_row_texts.h"
#include "app/ui/application.h"
#include "window/about_window.h"
#include "window/app_message_hook.h"
#include "window/disc_change_watcher.h"
#include "window/desktop_links.h"
#include "window/manual.h"
#include "window/main_menus.h"
#include "window/output_folder_row.h"
#include "window/plug_in_log.h"
#include "window/preference_dialog.h"
#include "window/preview_panel.h"
#include "window/title_preview.h"
#include "window/stream_choice.h"
#include "window/title_list.h"
#include "window/title_list_host.h"
#include "conversion/auto_crop.h"
#include "conversion/conversion_start.h"
#include "conversion/leftover_outputs.h"
#include "conversion/ui/progress_window.h"
#include "conversion/ui/run_report_window.h"
#include "controls/picture_button.h"
#include "controls/popup_menu.h"
#include "dvd/drive_scan.h"
#include "dvd/dvd_plug_in.h"
#include "edit/crop_dialog.h"
#include "edit/trim_dialog.h"
#include "edit/watermark_dialog.h"
#include "engine/component/ff_encoder.h"
#include "profiles/output_options.h"
#include "profiles/profile_files.h"
#include "profiles/ui/profile_picker.h"
#include "profiles/ui/settings_dialog.h"

namespace kx {
namespace {

// One share button: its tooltip, the letter drawn on it, its face colour and the service's submit
// address.
struct ShareService {
  const char* hint;
  const char* mark;
  QColor face;
  const char* pageForUrl;  // the product page's address is appended, escaped
};

// Each entry becomes one 20 by 20 letter button on the menu strip, in this order.
const ShareService kShareServices[] = {
    {"Facebook", "f", QColor(59, 89, 152), "https://www.facebook.com/sharer/sharer.php?u="},
    {"Google", "G", QColor(219, 68, 55), "https://www.google.com/bookmarks/mark?op=edit&bkmk="},
    {"Twitter", "t", QColor(29, 161, 242), "https://twitter.com/intent/tweet?url="},
    {"Delicious", "d", QColor(51, 153, 255), "https://del.icio.us/post?url="},
    {"Digg", "D", QColor(20, 88, 156), "https://digg.com/submit?url="},
    {"Stumbleupon", "s", QColor(235, 73, 36), "https://www.stumbleupon.com/submit?url="},
    {"Reddit", "r", QColor(255, 69, 0), "https://www.reddit.com/submit?url="},
};

// A big picture button of the bar across the top.
TPictureButton* BarButton(const char* name, Glyph glyph, const char* caption, QWidget* parent) {
  // Every bar button is 66 by 58, the same size as the Start button below the list.
  auto* button = new TPictureButton(glyph, caption, QSize(66, 58), parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TfrmMain::TfrmMain(std::vector<std::string> extraDrives)
    : extraDrives_(std::move(extraDrives)), messages_(AppMessages()), CCAVC(std::make_unique<TFFEncoder>()) {
  setObjectName("frmMain");
  resize(980, 660);
  // The encoder asks for a task's picture effects through this hook while converting;
  // btnStartClick fills taskEffects_ before each run.
  CCAVC->SetPictureHooks([this](int taskIndex) { return taskEffects_.Of(taskIndex); });

  menus_ = new TMainMenus(this);
  AddNameAndShareButtons();
  // The list's background is a bitmap from the skin folder of the program folder.
  lvFiles = new TTitleList(QString::fromStdString(ProgramFolder() + "skin/lvBack.bmp"), this);
  // The stream choice gets a getter rather than a record, so it always reads the row that is
  // selected at that moment.
  streamChoice_ = new TStreamChoice([this] { return SelectedRecord(); }, this);
  // The folder row asks for folders through ChooseFolder, so it shares the one directory chooser
  // with the preferences.
  folderRow_ = new TOutputFolderRow(messages_, [this](const std::string& start) { return ChooseFolder(start); }, this);

  auto* lblOutputFormat = new QLabel("Output Format:", this);
  auto* btnOptions = new QPushButton("Settings", this);
  btnOptions->setObjectName("btnOptions");
  connect(btnOptions, &QPushButton::clicked, this, &TfrmMain::btnSettingsClick);
  // formatRow_ is a member because the profile picker is added to it at the end of the
  // constructor.
  formatRow_ = new QHBoxLayout;
  formatRow_->addWidget(lblOutputFormat);
  formatRow_->addStretch(1);
  formatRow_->addWidget(btnOptions);

  auto* btnStartBelow = new TPictureButton(Glyph::Start, "Start", QSize(66, 58), this);
  btnStartBelow->setObjectName("btnStartBelow");
  connect(btnStartBelow, &QAbstractButton::clicked, this, &TfrmMain::btnStartClick);

  mmoLog = new QPlainTextEdit(this);
  mmoLog->setObjectName("mmoLog");
  mmoLog->setReadOnly(true);
  // The log stays hidden; OpenDrive sends plug-in messages to it and appends the default-tick
  // reasons and the auto-crop results.
  mmoLog->hide();

  auto* left = new QVBoxLayout;
  left->addWidget(lvFiles, 1);
  left->addWidget(streamChoice_);
  auto* middle = new QHBoxLayout;
  // Extra width goes three parts to the list, two to the preview.
  middle->addLayout(left, 3);
  auto* previewPanel = new TPreviewPanel(this);
  middle->addWidget(previewPanel, 2);
  // The preview reads the drive through a lambda, because dvdDrive_ changes with each opened disc;
  // it can also open the Add DVD menu and read the settings file name on demand.
  preview_ = new TTitlePreview(previewPanel, {lvFiles, mmoLog, [this] { return dvdDrive_; },
                                              [this] { btnAddDVDClick(); },
                                              [] { return GlobalObject->SettingsIniName(); }});
  // Double-clicking a title starts it in the preview.
  connect(lvFiles, &QTreeWidget::itemDoubleClicked, preview_, &TTitlePreview::imgbtnPlayClick);

  auto* settingsColumn = new QVBoxLayout;
  settingsColumn->addLayout(formatRow_);
  settingsColumn->addWidget(folderRow_);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(settingsColumn, 1);
  bottom->addWidget(btnStartBelow);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 8, 10, 10);
  body->addLayout(middle, 1);
  body->addLayout(bottom);
  body->addWidget(mmoLog);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(menus_);
  layout->addWidget(CreateButtonBar());
  layout->addLayout(body, 1);
  setCentralWidget(central);

  connect(lvFiles, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::lvFilesSelectionChange);
  connect(lvFiles, &QTreeWidget::itemClicked, this, &TfrmMain::lvFilesClick);
  connect(lvFiles, &TTitleList::RightButtonPressed, this,
          [this](QPoint at) { PopupFromButtons(menus_->skPopupMenuEdit, at, {}); });
  ConnectMenus();
  // The hook is parented to this window, which deletes it, so no pointer is kept.
  new TAppMessageHook(this);

  // FormCreate must run before the picker is made: it creates GlobalObject, whose settings file
  // name the picker takes.
  FormCreate();
  // The picker opens its list upwards, over the title list.
  picker_ = new ProfilePicker(GlobalObject->SettingsIniName(), ProfilePicker::Choice::StoreAtOnce,
                              ProfilePicker::Opening::Above, this);
  // Index 1 puts the picker between the "Output Format:" label and the stretch, and its stretch
  // factor of 1 lets it take the free width.
  formatRow_->insertWidget(1, picker_, 1);
}

TfrmMain::~TfrmMain() {
  // The player's threads draw into pan1, which goes before the preview does.
  preview_->imgbtnStopClick();
  // The global object is released when the window goes, whether or not the close query ran before.
  GlobalObject.reset();
}

void TfrmMain::AddNameAndShareButtons() {
  // The window manager draws the one title bar, with its own minimise and
  // close buttons: the name with its version and the share buttons take
  // the free end of the menu bar.
  lblAppName = new QLabel(menus_);
  lblAppName->setObjectName("lblAppName");
  // The strip's layout is the QHBoxLayout that TMainMenus made, ending in a stretch, so the name
  // and the share buttons go to its right end.
  auto* row = static_cast<QHBoxLayout*>(menus_->layout());
  row->addWidget(lblAppName);
  row->addSpacing(12);
  for (const ShareService& service : kShareServices) {
    // Each button is drawn as the entry's letter on the entry's colour.
    auto* button = new TPictureButton(Glyph::Letter, service.mark, QSize(20, 20), menus_, service.face);
    button->setToolTip(service.hint);
    // The entry is captured by reference; it points into the static array kShareServices, which
    // exists for the whole run.
    connect(button, &QAbstractButton::clicked, this, [&service] {
      const QString product = QString::fromStdString(GlobalObject->ProductUrl());
      // The product address is read at click time and percent-encoded in full, so its own ':', '/'
      // and '?' stay inside the service's query value.
      OpenOnDesktop(QUrl(QString(service.pageForUrl) + QUrl::toPercentEncoding(product)));
    });
    row->addWidget(button);
  }
}

QWidget* TfrmMain::CreateButtonBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("panButtons");
  // btnAddDVD and btnEdit are members because the menus they open also name them as openers.
  btnAddDVD = BarButton("btnAddDVD", Glyph::AddDisc, "Add DVD", bar);
  auto* btnClear = BarButton("btnClear", Glyph::Clear, "Clear", bar);
  auto* btnSettings = BarButton("btnSettings", Glyph::Settings, "Settings", bar);
  btnEdit = BarButton("btnEdit", Glyph::Edit, "Edit", bar);
  auto* btnStart = BarButton("btnStart", Glyph::Start, "Start", bar);
  auto* btnExit = BarButton("btnExit", Glyph::Exit, "Exit", bar);
  connect(btnSettings, &QAbstractButton::clicked, this, &TfrmMain::btnSettingsClick);
  connect(btnStart, &QAbstractButton::clicked, this, &TfrmMain::btnStartClick);
  connect(btnAddDVD, &QAbstractButton::clicked, this, &TfrmMain::btnAddDVDClick);
  connect(btnClear, &QAbstractButton::clicked, this, &TfrmMain::btnClearClick);
  connect(btnEdit, &QAbstractButton::clicked, this, &TfrmMain::btnEditClick);
  // Exit goes through close, so the confirmation in closeEvent applies to it too.
  connect(btnExit, &QAbstractButton::clicked, this, &QWidget::close);

  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(10, 8, 10, 0);
  // Exit stands alone at the right end, after the stretch.
  for (QWidget* button : {btnAddDVD, btnClear, btnSettings, btnEdit, btnStart}) layout->addWidget(button);
  layout->addStretch();
  layout->addWidget(btnExit);
  return bar;
}

void TfrmMain::ConnectMenus() {
  TMainMenus& m = *menus_;
  connect(m.menubtnFile, &QToolButton::clicked, this,
          [&m] { TMainMenus::PopupUnder(m.skPopupMenuFile, m.menubtnFile, {}, {m.menubtnFile}); });
  connect(m.menubtnEdit, &QToolButton::clicked, this,
          [this, &m] { TMainMenus::PopupUnder(m.skPopupMenuEdit, m.menubtnEdit, {}, {m.menubtnEdit, btnEdit}); });
  connect(m.menubtnHelp, &QToolButton::clicked, this,
          [&m] { TMainMenus::PopupUnder(m.skPopupMenuHelp, m.menubtnHelp, {}, {m.menubtnHelp}); });
  connect(m.menubtnWebsite, &QToolButton::clicked, this, [&m] {
    OpenOnDesktop(QUrl(QString::fromStdString(GlobalObject->ProductUrl())));
    ForgetHover(m.menubtnWebsite);
  });
  // Crop, Trim and the watermark dialog follow the selection.
  for (QAction* later : {m.mniCrop, m.mniTrim, m.mniVideoEffect}) later->setEnabled(false);
  connect(m.mniTrim, &QAction::triggered, this, &TfrmMain::mniTrimClick);
  connect(m.mniCrop, &QAction::triggered, this, &TfrmMain::mniCropClick);
  connect(m.mniVideoEffect, &QAction::triggered, this, &TfrmMain::mniVideoEffectClick);
  connect(m.mniSelectAll, &QAction::triggered, this, [this] { lvFiles->TickAll(true); });
  connect(m.mniSelectNone, &QAction::triggered, this, [this] { lvFiles->TickAll(false); });
  connect(m.mniSelectMainFeature, &QAction::triggered, this, [this] { lvFiles->TickMainFeature(); });
  // So that their keys work while the menus are closed.
  addActions({m.mniSelectAll, m.mniOpenImage, m.mniExit, m.mniHelp});
  connect(m.menubtnPreference, &QToolButton::clicked, this, &TfrmMain::menubtnPreferenceClick);
  connect(m.mniSettings, &QAction::triggered, this, &TfrmMain::btnSettingsClick);

  connect(m.mniAdd, &QAction::triggered, this, &TfrmMain::btnAddDVDClick);
  connect(m.mniClear, &QAction::triggered, this, &TfrmMain::btnClearClick);
  connect(m.mniStart, &QAction::triggered, this, &TfrmMain::btnStartClick);
  connect(m.mniExit, &QAction::triggered, this, &QWidget::close);
  // Help and Support and Contact both open the manual at its start.
  connect(m.mniHelp, &QAction::triggered, this, [] { OpenManual(); });
  connect(m.mniSupport, &QAction::triggered, this, [] { OpenManual(); });
  connect(m.mniAbout, &QAction::triggered, this, &TfrmMain::mniAboutClick);
  connect(m.mniOpenImage, &QAction::triggered, this, &TfrmMain::mniOpenImageClick);
}

void TfrmMain::FormCreate() {
  // Everything after this line, and the picker the constructor makes next, reads the global object
  // created here.
  CreateGlobalObject();
  const QString appName = QString::fromStdString(GlobalObject->AppName());
  // The same name becomes the title that ApplicationTitle() later gives to message boxes.
  SetApplicationTitle(GlobalObject->AppName());
  setWindowTitle(appName);
  lblAppName->setText(QString::fromStdString(GlobalObject->AppName() + GlobalObject->VersionText()));
  // The exception handler is TApplication's, in place before any window.
  // Start-up goes on without the libraries: the log tells why previews fail.
  preview_->LoadMediaLibraries();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent also runs after every minimise and restore, and the flag keeps FormShow to the first
  // show.
  if (shownOnce_) return;
  shownOnce_ = true;
  FormShow();
}

void TfrmMain::FormShow() {
  // The preview controls' idle state and the conversion's preview bitmap
  // come first here, once the preview exists.
  const std::string& ini = GlobalObject->SettingsIniName();
  // A settings file that cannot be written is told once, after the window
  // has everything it can read: folder, profile, drive menu.
  std::optional<SettingsError> notSaved;
  // storing runs one step and keeps only the first SettingsError, so the later steps still run and
  // the user gets a single message.
  const auto storing = [&notSaved](const std::function<void()>& step) {
    try {
      step();
    } catch (const SettingsError& error) {
      // Later errors are dropped once one is held.
      if (!notSaved) notSaved = error;
    }
  };
  // A first start gets the installed profile files before anything writes
  // the settings file; without them every video profile converts audio only.
  storing([&] { InstallProfileFiles(GlobalObject->FormatIniName(), ini); });
  // A folder check fails only when storing the fallback does; the fallback is shown all the same.
  std::string outputFolder = DefaultFolder();
  // If the check throws before returning, outputFolder keeps DefaultFolder() and that folder is
  // still shown.
  storing([&] { outputFolder = CheckFolderSetting(ini, kOutPutDirKey); });
  folderRow_->ShowFolder(outputFolder);
  OfferLeftoverRemoval(outputFolder, messages_);
  storing([&] { CheckFolderSetting(ini, kSnapOutPutDirKey); });
  preview_->RestoreSound();
  // The version text is replaced by the executable's file version, so the name label is set again.
  GlobalObject->SetVersionText(TGlobalObject::FileVersionText());
  lblAppName->setText(QString::fromStdString(GlobalObject->AppName() + GlobalObject->VersionText()));
  // The picker is rebuilt after the profile files are installed, so a first start lists the
  // installed profiles.
  picker_->Rebuild();
  streamChoice_->ClearChoice();
  // No disc is open yet, so the preview and the start see no drive.
  dvdDrive_.clear();
  FillDriveMenu();
  // A disc inserted later is offered without a restart.
  connect(new TDiscChangeWatcher(this), &TDiscChangeWatcher::DrivesChanged, this, &TfrmMain::FillDriveMenu);
  // The settings error, if any, is reported only once the folder, profile and drive menu are in
  // place; std::exchange empties openWhenShown_ as the lambda takes the drive, so it is opened
  // only once.
  if (notSaved) ReportException(messages_, ApplicationTitle(), *notSaved);
  // Posted, so the window is up while the disc is read.
  if (!openWhenShown_.empty())
    QTimer::singleShot(0, this, [this, drive = std::exchange(openWhenShown_, {})] { OpenDrive(drive); });
}

void TfrmMain::FillDriveMenu() {
  // The scan also covers the extra drives given at construction, and each drive item opens through
  // OpenDrive.
  menus_->FillDriveMenu(ScanDvdDrives(extraDrives_), [this](const std::string& drive) { OpenDrive(drive); });
}

TlvFilesRecord* TfrmMain::SelectedRecord() const {
  TTitleRow* row = lvFiles->SelectedRow();
  // The record lives inside the row, so the pointer is valid only while that row exists.
  return row ? &row->Record : nullptr;
}

void TfrmMain::btnClearClick() {
  // An empty list leaves the player, the tasks and the stream choice untouched.
  if (lvFiles->RowCount() == 0) return;
  // Playback stops first, because the player may be showing a title from the list that is about to
  // be cleared.
  preview_->imgbtnStopClick();
  // The encoder's tasks are cleared before the rows they were made from.
  CCAVC->ClearTasks();
  lvFiles->ClearTitles();
  streamChoice_->ClearChoice();
  preview_->UpdateTitleButtons();
}

void TfrmMain::btnAddDVDClick() {
  TMainMenus::PopupUnder(menus_->skPopupMenuAddDVD, btnAddDVD, {}, {btnAddDVD});
}

void TfrmMain::btnEditClick() {
  // The offset (4, -5) moves the menu 4 pixels right of the bar button's bottom-left corner and 5
  // pixels up.
  TMainMenus::PopupUnder(menus_->skPopupMenuEdit, btnEdit, QPoint(4, -5), {menus_->menubtnEdit, btnEdit});
}

void TfrmMain::mniVideoEffectClick() {
  TlvFilesRecord* rec = SelectedRecord();
  if (rec == nullptr) return;
  preview_->imgbtnStopClick();
  // delete on a null pointer does nothing, so the first call needs no check.
  delete frmWaterMark;
  // A new dialog is built on each call for the selected record and the current drive.
  frmWaterMark = new TfrmWaterMark(*rec, dvdDrive_, GlobalObject->SettingsIniName(), this);
  connect(frmWaterMark, &TfrmWaterMark::btnHelpClick, this, [] { OpenManual("watermark"); });
  frmWaterMark->exec();
}

void TfrmMain::btnStartClick() {
  preview_->imgbtnStopClick();
  // The host gives the conversion the list's rows, the settings file name and a way to open the
  // output folder.
  TTitleListHost host(*lvFiles, [this] { folderRow_->btnOpenClick(); }, GlobalObject->SettingsIniName());
  const ProfileIniFiles ini{GlobalObject->FormatIniName(), GlobalObject->SettingsIniName()};
  StartedConversion started = StartConversion(host.Rows(), dvdDrive_, ini, *CCAVC, messages_);
  folderRow_->ShowStoredFolder();  // naming the outputs may have fallen back to the default folder
  if (!started.Ready) return;
  TaskRows = started.TaskRows;
  // Each task row maps back to its list row's record; a row that no longer exists gives null.
  taskEffects_.Prepare(TaskRows, started.PartStartsUs, [this](int row) -> const TlvFilesRecord* {
    const TTitleRow* title = lvFiles->Row(row);
    return title ? &title->Record : nullptr;
  });
  // The progress window is made once and reused for every run.
  if (!frmProgress) frmProgress = new TfrmProgress(this);
  frmProgress->Run(*CCAVC, host, started, messages_);
  // The report pairs the started tasks with the outcomes the progress window collected.
  ShowRunReport(RunOutcomes(started, frmProgress->Outcomes()), host, messages_, this);
}

void TfrmMain::OpenDrive(const std::string& drive) {
  btnClearClick();
  // When the DVD library is neither loaded nor loadable from the program's library folder, the
  // method returns with the list already cleared and dvdDrive_ unchanged.
  if (!DVDPlugIn::IsDVDLibLoaded() && !DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder())) return;
  // From here on, the plug-in's messages appear in the log.
  SendPlugInMessagesTo(mmoLog);
  dvdDrive_ = drive;
  const std::vector<DiscTitle> titles = ReadDiscTitles(dvdDrive_, messages_);
  lvFiles->AddTitles(titles);
  // A non-empty reason for the default ticks is written to the log.
  if (const std::string why = DefaultTicksReason(titles); !why.empty()) mmoLog->appendPlainText(QString::fromStdString(why));
  // Auto-crop runs over all new rows before the first row is selected.
  if (ReadAutoCrop(GlobalObject->SettingsIniName())) CropBlackBars();
  // A disc without titles leaves nothing selected.
  if (lvFiles->RowCount() == 0) return;
  lvFiles->setCurrentItem(lvFiles->Row(0));  // selects, focuses and shows its choice
  lvFiles->setFocus();
}

// Preference "Crop black bars automatically": every new row but the decoys
// (their pictures are no guide and their lengths are lies) gets its bars cropped.
void TfrmMain::CropBlackBars() {
  for (int row = 0; row < lvFiles->RowCount(); ++row) {
    TTitleRow* title = lvFiles->Row(row);
    if (title->Role == DVD_TITLE_DECOY) continue;
    const std::string problem = ApplyAutoCrop(title->Record, dvdDrive_);
    // Each row's crop outcome is logged under its source text, including any problem ApplyAutoCrop
    // reported.
    mmoLog->appendPlainText(
        QString::fromStdString(AutoCropText(title->text(colSource).toStdString(), title->Record, problem)));
  }
}

void TfrmMain::lvFilesSelectionChange() {
  const bool selected = SelectedRecord() != nullptr;
  streamChoice_->SetRowSelected(selected);
  // Crop, Trim and Video Effect are enabled exactly while a row is selected.
  for (QAction* item : {menus_->mniCrop, menus_->mniTrim, menus_->mniVideoEffect}) item->setEnabled(selected);
  // The click handler is reused so that the stream choice and the preview buttons follow the new
  // selection.
  lvFilesClick();
}

void TfrmMain::lvFilesClick() {
  // With no selection, the stream choice keeps what it showed, while the preview buttons are
  // updated either way.
  if (const TlvFilesRecord* rec = SelectedRecord()) streamChoice_->ShowRecord(*rec);
  preview_->UpdateTitleButtons();
}

void TfrmMain::mniOpenImageClick() {
  // A folder is chosen through its VIDEO_TS.IFO, so one dialog serves both.
  const QString chosen = QFileDialog::getOpenFileName(this, "Open DVD image or folder", QString(),
                                                      "DVD image or folder (*.iso *.ISO VIDEO_TS.IFO video_ts.ifo)");
  if (chosen.isEmpty()) return;
  const QFileInfo file(chosen);
  // Example: "/discs/Movie.ISO" opens as an image, while "/discs/Movie/VIDEO_TS/VIDEO_TS.IFO"
  // opens "/discs/Movie", the folder above VIDEO_TS.
  if (file.suffix().compare("iso", Qt::CaseInsensitive) == 0)
    OpenDrive(file.absoluteFilePath().toStdString());
  else
    OpenDrive(QFileInfo(file.absolutePath()).absolutePath().toStdString());
}

void TfrmMain::btnSettingsClick() {
  // The dialog's picker starts with the groups this window's picker shows open.
  picker_->SaveGroupStates();
  // The settings dialog is made once and kept.
  if (!frmSettings)
    frmSettings = new TfrmSettings(GlobalObject->SettingsIniName(), GlobalObject->FormatIniName(), messages_, this);
  // The picker is rebuilt only when the dialog is accepted, so cancelled edits leave it as it was.
  if (frmSettings->exec() == QDialog::Accepted) picker_->Rebuild();
}

void TfrmMain::menubtnPreferenceClick() {
  if (!frmPreference)
    frmPreference = new TfrmPreference(GlobalObject->SettingsIniName(), messages_,
                                       [this](const std::string& start) { return ChooseFolder(start); }, this);
  frmPreference->exec();
}

std::string TfrmMain::ChooseFolder(const std::string& start) {
  // One chooser serves both the output folder row and the preferences' snapshot folder.
  if (!fmDirectory) fmDirectory = new TfmDirectory(messages_, this);
  return fmDirectory->Choose(start);
}

void TfrmMain::mniTrimClick() {
  TTitleRow* row = lvFiles->SelectedRow();
  if (!row) return;
  preview_->imgbtnStopClick();
  if (!frmTrim) frmTrim = new TfrmTrim(messages_, GlobalObject->SettingsIniName(), this);
  // The length column gets the stored length in seconds only when Execute reports success.
  if (frmTrim->Execute(row->Record, dvdDrive_))
    row->setText(colTrimLength, QString::number(frmTrim->StoredLengthSec()));
}

void TfrmMain::mniCropClick() {
  TTitleRow* row = lvFiles->SelectedRow();
  if (!row) return;
  preview_->imgbtnStopClick();
  {
    // The block ends the dialog's life before the sound settings are read back.
    TfrmCrop frmCrop(GlobalObject->SettingsIniName(), this);
    frmCrop.LoadTitle(row->Record, dvdDrive_);
    frmCrop.exec();
  }
  // The dialog's own sound controls write the same settings keys.
  preview_->RestoreSound();
}

void TfrmMain::mniAboutClick() {
  if (!frmAbout) frmAbout = new TfrmAbout(*GlobalObject, this);
  frmAbout->exec();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open.
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

bool TfrmMain::FormCloseQuery() {
  // Answering No keeps the window and everything in it running.
  if (!messages_.AskYesNo("Warning", "Do you really want to exit?")) return false;
  // The picker's open groups are saved while the global object still exists.
  picker_->SaveGroupStates();
  preview_->imgbtnStopClick();
  // Playback and then the encoder are stopped before the global object is released.
  CCAVC->Stop(true);
  GlobalObject.reset();
  return true;
}

}  // namespace kx
