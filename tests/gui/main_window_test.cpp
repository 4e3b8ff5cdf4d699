// The main window offscreen, driven by its control names: opening test discs
// from the drive menu, the title list with its rows and columns, the stream
// and chapter choice, the output folder row, the menus and the close question.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/global_object.h"
#include "app/disc_opening.h"
#include "app/settings_store.h"
#include "app/title_row_texts.h"
#include "app/ui/application.h"
#include "conversion/leftover_outputs.h"
#include "profiles/profile_files.h"
#include "window/desktop_links.h"
#include "window/directory_chooser.h"
#include "window/main_window.h"
#include "window/manual.h"
#include "window/output_folder_row.h"
#include "window/title_list.h"
#include "dvd/drive_scan.h"
#include "engine/support/ffmpeg_loader.h"
#include "support/app_environment.h"
#include "support/damaged_ifo.h"
#include "support/decoded_media.h"
#include "support/private_system_bus.h"
#include "support/scripted_messages.h"
#include "support/stream_languages.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<TApplication>);
// The window follows disc changes from UDisks2 and runs ask logind for a
// sleep lock: here both are a stand-in.
const auto* const kSystemBus = ::testing::AddGlobalTestEnvironment(new test::PrivateSystemBus);

// Every caption and cell text fits its column: the list draws a text after
// a margin of 3 pixels on each side, and after the check box in the first column.
void ExpectNoTextCut(const TTitleList& list) {
  QHeaderView* header = list.header();
  const QFontMetrics font = list.fontMetrics();
  for (int column = 0; column < list.columnCount(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    const int used = column == colSource ? 2 + 12 + 5 + 3 : 2 * 3;
    for (int row = 0; row < list.RowCount(); ++row) {
      const QString text = list.Row(row)->text(column);
      EXPECT_GE(list.columnWidth(column) - used, font.horizontalAdvance(text)) << text.toStdString();
    }
  }
}

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

// One window in a fresh $HOME and settings folder, its messages scripted.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ + "/home");
    fs::create_directories(root_ + "/config");
    oldHome_ = std::getenv("HOME");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("KESTRIX_CONFIG_DIR", (root_ + "/config").c_str(), 1);
    test::AppEnvironment<TApplication>::Instance().SetMessageBoxes(&messages_);
    SetDesktopOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    window_.reset();
    SetDesktopOpener({});
    test::AppEnvironment<TApplication>::Instance().SetMessageBoxes(nullptr);
    setenv("HOME", oldHome_.c_str(), 1);
    unsetenv("KESTRIX_CONFIG_DIR");
  }

  // The window with `drives` on its command line, shown.
  TfrmMain& Show(std::vector<std::string> drives = {}) {
    window_.reset();  // the old window frees the global object as it goes
    window_ = std::make_unique<TfrmMain>(std::move(drives));
    window_->show();
    return *window_;
  }
  template <class T>
  T* Find(const char* name) {
    T* control = window_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  TTitleList* List() { return Find<TTitleList>("lvFiles"); }
  QComboBox* Audio() { return Find<QComboBox>("cmbAudioLanguage"); }
  QComboBox* Subtitle() { return Find<QComboBox>("cmbSubtitle"); }
  QString From() { return Find<QLineEdit>("edtFrom")->text(); }
  QString To() { return Find<QLineEdit>("edtTo")->text(); }
  void Press(const char* button) { Find<QAbstractButton>(button)->click(); }
  // Starts a run with `start`; the run-end report that follows the run is
  // closed with Enter. Answers the report's summary line.
  QString StartAndCloseTheReport(const std::function<void()>& start) {
    QString summary;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* report = QApplication::activeModalWidget();
      if (report == nullptr || report->objectName() != "frmRunReport") return;
      summary = report->findChild<QLabel*>("lblSummary")->text();
      QTest::keyClick(report, Qt::Key_Return);
    });
    poll.start();
    start();
    return summary;
  }
  QAction* DriveItem(const std::string& drive) {
    for (QAction* item : Find<QMenu>("mniAddDVDDriver")->actions())
      if (item->text().startsWith(QString::fromStdString(drive + ":"))) return item;
    return nullptr;
  }
  // Opens a test disc image through its item in the drive menu.
  void OpenFromMenu(const std::string& image) {
    if (QAction* item = DriveItem(image)) return item->trigger();
    ADD_FAILURE() << "no drive item for " << image;
  }
  void ClickRow(int row) {
    QTreeWidgetItem* item = List()->Row(row);
    const QRect cell = List()->visualItemRect(item);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
  }

  std::string root_;
  std::string oldHome_;
  test::ScriptedMessages messages_;
  std::vector<QUrl> opened_;
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(MainWindowTest, DiscWithUnreadableTitleListsTheOthers) {
  const std::string image = test::DiscImage("second_unreadable");
  Show({image});
  EXPECT_EQ(List()->columnCount(), 1);
  EXPECT_TRUE(List()->isHeaderHidden());

  OpenFromMenu(image);

  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].caption, "Warning");
  EXPECT_EQ(messages_.shown[0].text, "Title #2 is invalid: title set 2 cannot be read.");
  EXPECT_EQ(window_->DvdDrive(), image);

  TTitleList* list = List();
  ASSERT_EQ(list->RowCount(), 2);
  EXPECT_FALSE(list->isHeaderHidden());
  const char* captions[] = {"Source", "Duration", "Trim Length", "Frame Size", "Video Format", "Feature", "Progress"};
  ASSERT_EQ(list->columnCount(), 7);
  for (int column = 0; column < 7; ++column) EXPECT_EQ(list->headerItem()->text(column), captions[column]);
  ExpectNoTextCut(*list);
  const int titleIndexes[] = {0, 2};
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    TTitleRow* item = list->Row(row);
    EXPECT_EQ(item->Record.TitleIndex, titleIndexes[row]);
    EXPECT_EQ(item->text(0), QString("DVD Title %1").arg(titleIndexes[row] + 1));
    EXPECT_EQ(item->checkState(0), Qt::Checked);
    const QString duration = QString::fromStdString("   " + DurationText(item->Record.TitleInfo.Duration));
    EXPECT_TRUE(duration == "   0:00:04" || duration == "   0:00:03") << duration.toStdString();
    EXPECT_EQ(item->text(1), duration);
    EXPECT_EQ(item->text(2), duration);
    EXPECT_EQ(item->text(3), "   720 x 576");
    EXPECT_EQ(item->text(4), "   MPEG-2");
    EXPECT_EQ(item->text(colProgress), "");
  }

  // The first row is selected and shown: one AC-3 track, no subtitle stream, one chapter.
  EXPECT_EQ(list->SelectedRow(), list->Row(0));
  EXPECT_TRUE(Audio()->isEnabled());
  ASSERT_EQ(Audio()->count(), 1);
  EXPECT_TRUE(Audio()->itemText(0).startsWith("128  ")) << Audio()->itemText(0).toStdString();
  EXPECT_EQ(Entries(Subtitle()), QStringList{"Default"});
  EXPECT_EQ(From(), "1");
  EXPECT_EQ(To(), "1");
}

// `kestrix <disc>`: an image, a folder that holds VIDEO_TS (as a mount point
// does) or the VIDEO_TS folder itself is read once the window is up.
TEST_F(MainWindowTest, DiscNamedAtStartIsOpenedOnceTheWindowShows) {
  const std::string folder = test::DiscFolder("three_titles");
  for (const std::string& disc : {test::DiscImage("three_titles"), folder, folder + "/VIDEO_TS"}) {
    SCOPED_TRACE(disc);
    window_.reset();
    window_ = std::make_unique<TfrmMain>(std::vector<std::string>{disc});
    window_->OpenWhenShown(disc);
    window_->show();
    EXPECT_EQ(List()->RowCount(), 0) << "read before the window could paint";
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->RowCount() == 3; }, 10000));
    EXPECT_EQ(window_->DvdDrive(), disc);
    EXPECT_EQ(List()->SelectedRow(), List()->Row(0));
    EXPECT_EQ(List()->Row(0)->text(0), "DVD Title 1");
    EXPECT_TRUE(messages_.shown.empty());
  }
}

TEST_F(MainWindowTest, DiscInsertedLaterIsOfferedWithoutARestart) {
  // The command line names an image that is not there yet, as a drive
  // without a disc: it is left out until a disc change is signalled.
  const std::string late = root_ + "/late.iso";
  Show({late});
  ASSERT_EQ(DriveItem(late), nullptr);
  fs::copy_file(test::DiscImage("three_titles"), late);
  test::PrivateSystemBus::Control("ChangeMedia");
  for (int tries = 0; tries < 150 && DriveItem(late) == nullptr; ++tries) QTest::qWait(20);
  ASSERT_NE(DriveItem(late), nullptr);
  EXPECT_EQ(DriveItem(late)->text().toStdString(), late + ":" + ReadVolumeLabel(late));
  // The rebuilt menu holds each drive once, and its item opens the disc.
  const QList<QAction*> items = Find<QMenu>("mniAddDVDDriver")->actions();
  EXPECT_EQ(std::count(items.begin(), items.end(), DriveItem(late)), 1);
  OpenFromMenu(late);
  EXPECT_EQ(List()->RowCount(), 3);
}

TEST_F(MainWindowTest, FailedOpeningsClearTheListAndSayWhy) {
  const std::string empty = root_ + "/empty";
  fs::create_directories(empty);
  fs::create_symlink(root_ + "/loop", root_ + "/loop");
  struct Case {
    std::string drive;
    std::string caption;
    std::string text;
    MessageIcon icon;
  };
  const std::string noTitles = "No DVD title(s) found. Maybe not a valid DVD.\nThe disc's title table (VIDEO_TS.IFO) ";
  const Case cases[] = {
      // Each unreadable name is told with its reason.
      {root_ + "/missing.iso", "Warning",
       "Can't find a DVD Disk!\n" + root_ + "/missing.iso: No such file or directory. " + kNameADiscText,
       MessageIcon::Warning},
      {root_ + "/loop", "Warning", "Can't find a DVD Disk!\n" + root_ + "/loop: Too many levels of symbolic links.",
       MessageIcon::Warning},
      {"", "Warning", "Can't find a DVD Disk!\nNo drive, image or folder was named.", MessageIcon::Warning},
      {empty, "Message", noTitles + "cannot be read.", MessageIcon::Information},
      // A title table that crashes the disc library: the window lives on.
      {test::DamagedDisc("three_titles", test::IfoDamage::TruncatedVideoManager, "window_truncated_ifo"), "Message",
       noTitles + test::kTruncatedVideoManagerEnd, MessageIcon::Information},
      // A device opens without a disc in it (as an empty optical drive does): its status tells.
      {"/dev/null", "Warning", "Can't find a DVD Disk!", MessageIcon::Warning},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    window_->OpenDrive(test::DiscImage("three_titles"));
    ASSERT_EQ(List()->RowCount(), 3);
    messages_.shown.clear();

    window_->OpenDrive(c.drive);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].caption, c.caption);
    // How the library's crash ends (which signal, or a sanitizer's exit) varies.
    EXPECT_EQ(messages_.shown[0].text.substr(0, c.text.size()), c.text);
    EXPECT_EQ(messages_.shown[0].icon, c.icon);
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_TRUE(List()->isHeaderHidden());
    EXPECT_EQ(window_->DvdDrive(), c.drive);
    EXPECT_FALSE(Audio()->isEnabled());
    EXPECT_EQ(Subtitle()->count(), 0);
    EXPECT_EQ(From(), "");
  }
}

TEST_F(MainWindowTest, StartConvertsTheTickedTitles) {
  Show();
  window_->OpenDrive(test::DiscFolder("three_titles"));
  ASSERT_EQ(List()->RowCount(), 3);
  for (int row = 0; row < 3; ++row) List()->Row(row)->setCheckState(colSource, Qt::Unchecked);
  Press("btnStart");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "Please select a file by clicking the check box!");

  // The two short titles; the progress window runs them and closes. The
  // third is brightened: the window's frame hook applies it to that task only.
  List()->Row(1)->setCheckState(colSource, Qt::Checked);
  List()->Row(2)->setCheckState(colSource, Qt::Checked);
  List()->Row(2)->Record.Brightness = 384;
  ChooseAudio(List()->Row(2)->Record, 1);  // the German track
  EXPECT_EQ(StartAndCloseTheReport([this] { Press("btnStartBelow"); }), "2 titles: 2 converted.");
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(List()->Row(0)->text(colProgress), "");
  EXPECT_EQ(List()->Row(1)->text(colProgress), "100%");
  EXPECT_EQ(List()->Row(2)->text(colProgress), "100%");
  const std::string out = root_ + "/home/tarnwell/";
  // With the first start's profile settings: pictures of the right title.
  const test::DecodedMedia second = test::DecodeFile(out + "DVD Title 2_(new).mp4", 1);
  ASSERT_FALSE(second.frames.empty());
  EXPECT_EQ(second.frames.front().mark, (test::FrameMark{2, 0}));
  const test::DecodedMedia third = test::DecodeFile(out + "DVD Title 3_(new).mp4", 1);
  ASSERT_FALSE(third.frames.empty());
  EXPECT_NE(third.frames.front().mark, (test::FrameMark{3, 0}));
  // The tracks carry the disc's languages.
  EXPECT_EQ(test::StreamLanguage(out + "DVD Title 2_(new).mp4", AVMEDIA_TYPE_AUDIO), "eng");
  EXPECT_EQ(test::StreamLanguage(out + "DVD Title 3_(new).mp4", AVMEDIA_TYPE_AUDIO), "ger");
  ASSERT_EQ(opened_.size(), 1u);  // the output folder, after the last task
  EXPECT_EQ(opened_[0].toLocalFile().toStdString() + "/", out);

  // The task list was cleared at the run end: the menu item starts again.
  messages_.shown.clear();
  EXPECT_EQ(StartAndCloseTheReport([this] { Find<QAction>("mniStart")->trigger(); }), "2 titles: 2 converted.");
  EXPECT_TRUE(fs::exists(out + "DVD Title 3_(new_1).mp4"));
  EXPECT_TRUE(messages_.shown.empty());
}

// A title left out at the start (told then) is in the run's report too, in its row's place.
TEST_F(MainWindowTest, ReportCountsTheTitlesLeftOutAtTheStart) {
  Show();
  window_->OpenDrive(test::DiscFolder("three_titles"));
  ASSERT_EQ(List()->RowCount(), 3);
  List()->Row(0)->Record.TrimStart = 999'000'000;
  List()->Row(1)->Record.TrimLength = 1'000'000;
  List()->Row(2)->setCheckState(colSource, Qt::Unchecked);
  EXPECT_EQ(StartAndCloseTheReport([this] { Press("btnStart"); }), "2 titles: 1 converted, 1 failed.");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text.rfind("DVD Title 1 could not be converted: the trim starts at second 999", 0), 0u);
}

// The subtitle list marks the stream that carries forced captions: the
// ones "Default" shows.
TEST_F(MainWindowTest, SubtitleListMarksTheStreamWithForcedCaptions) {
  Show();
  window_->OpenDrive(test::DiscFolder("forced_captions"));
  ASSERT_EQ(List()->RowCount(), 1);
  ClickRow(0);
  ASSERT_EQ(Subtitle()->count(), 3);
  EXPECT_FALSE(Subtitle()->itemText(0).endsWith(kForcedCaptionsMark)) << Subtitle()->itemText(0).toStdString();
  EXPECT_TRUE(Subtitle()->itemText(1).startsWith("33  ")) << Subtitle()->itemText(1).toStdString();
  EXPECT_TRUE(Subtitle()->itemText(1).endsWith(kForcedCaptionsMark)) << Subtitle()->itemText(1).toStdString();
  EXPECT_EQ(Subtitle()->itemText(2), "Default");
}

TEST_F(MainWindowTest, StreamListsFollowTheSelectedRow) {
  Show();
  window_->OpenDrive(test::DiscFolder("three_titles"));
  ASSERT_EQ(List()->RowCount(), 3);
  EXPECT_EQ(Audio()->count(), 2);
  EXPECT_EQ(Subtitle()->count(), 3);
  EXPECT_EQ(Subtitle()->itemText(2), "Default");
  EXPECT_EQ(To(), "4");

  // The second audio track and "Default" on row 2, then back to row 1 and again to row 2.
  ClickRow(1);
  Audio()->setCurrentIndex(1);
  Subtitle()->setCurrentIndex(2);
  const TlvFilesRecord& second = List()->Row(1)->Record;
  EXPECT_EQ(second.AudioIndex, 1);
  EXPECT_EQ(second.AudioStreamId, second.TitleInfo.Audio[1].StreamId);
  EXPECT_EQ(second.SubtitleIndex, 2);
  EXPECT_EQ(second.SubtitleStreamId, 0);
  ClickRow(0);
  EXPECT_EQ(Audio()->currentIndex(), 0);
  EXPECT_EQ(Subtitle()->currentIndex(), 0);
  EXPECT_EQ(List()->Row(0)->Record.SubtitleStreamId, List()->Row(0)->Record.TitleInfo.Subtitles[0].StreamId);
  ClickRow(1);
  EXPECT_EQ(Audio()->currentIndex(), 1);
  EXPECT_EQ(Subtitle()->currentText(), "Default");

  // Clearing the selection disables the choice; Clear empties everything.
  List()->clearSelection();
  for (const char* control : {"cmbAudioLanguage", "cmbSubtitle", "btnUp", "btnDown", "btnUp1", "btnDown1"})
    EXPECT_FALSE(Find<QWidget>(control)->isEnabled()) << control;
  Press("btnClear");
  EXPECT_EQ(List()->RowCount(), 0);
  EXPECT_EQ(List()->columnCount(), 1);
  EXPECT_EQ(Audio()->count(), 0);
  EXPECT_EQ(From(), "");
  EXPECT_EQ(To(), "");
}

TEST_F(MainWindowTest, TitleWithoutAudioOffersOnlyDefaultSubtitle) {
  Show();
  window_->OpenDrive(test::DiscImage("no_audio"));
  ASSERT_EQ(List()->RowCount(), 1);
  EXPECT_FALSE(Audio()->isEnabled());
  EXPECT_EQ(Audio()->count(), 0);
  EXPECT_TRUE(Subtitle()->isEnabled());
  EXPECT_EQ(Entries(Subtitle()), QStringList{"Default"});
  Subtitle()->setCurrentIndex(0);
  EXPECT_EQ(List()->Row(0)->Record.AudioStreamId, 0);
  EXPECT_EQ(List()->Row(0)->Record.SubtitleStreamId, 0);
}

TEST_F(MainWindowTest, ChapterButtonsMoveTheRangeOfTheRecord) {
  Show();
  window_->OpenDrive(test::DiscImage("three_titles"));  // 4 chapters each
  struct Case {
    std::vector<const char*> presses;
    QString from, to;
  };
  const Case cases[] = {
      {{"btnUp", "btnUp", "btnUp", "btnUp"}, "4", "4"},  // stops at the last chapter
      {{"btnDown1"}, "3", "3"},                          // the first follows the last
      {{"btnUp1", "btnDown", "btnDown", "btnDown"}, "1", "4"},
      {{"btnDown1", "btnDown1", "btnDown1", "btnDown1"}, "1", "1"},
  };
  for (const Case& c : cases) {
    for (const char* button : c.presses) Press(button);
    EXPECT_EQ(From(), c.from);
    EXPECT_EQ(To(), c.to);
    EXPECT_EQ(QString::number(List()->Row(0)->Record.ChapterFrom), c.from);
    EXPECT_EQ(QString::number(List()->Row(0)->Record.ChapterTo), c.to);
  }

  // A title of one chapter stays at 1 … 1.
  window_->OpenDrive(test::DiscImage("no_audio"));
  for (const char* button : {"btnUp", "btnDown", "btnUp1", "btnDown1"}) {
    Press(button);
    EXPECT_EQ(From(), "1") << button;
    EXPECT_EQ(To(), "1") << button;
  }
}

TEST_F(MainWindowTest, BrowseChecksTheChosenFolder) {
  Show();
  const std::string ini = GlobalObject->SettingsIniName();
  const std::string fallback = root_ + "/home/tarnwell";
  const std::string writable = root_ + "/out";
  fs::create_directories(writable);
  std::string answer;
  auto* row = window_->findChild<TOutputFolderRow*>();
  row->SetFolderChooser([&answer](const std::string&) { return answer; });
  auto* field = Find<QLineEdit>("edDirectory");

  struct Case {
    std::string chosen;
    std::string shown;   // in edDirectory and under "OutPutDir" afterwards
    std::string message; // empty: none
  };
  const Case cases[] = {
      {writable, writable, ""},
      {"", writable, ""},                                            // cancelled
      {"/ab", writable, "The path /ab is not a valid directory."},  // too short for a folder
      {root_ + "/gone", fallback,
       "You login as " + TGlobalObject::LoginName() + " .You don't have permission to write to directory:" + root_ +
           "/gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    messages_.shown.clear();
    answer = c.chosen;
    Press("btnBrows");
    EXPECT_EQ(field->text().toStdString(), c.shown);
    EXPECT_EQ(ReadString(ini, "settings", "OutPutDir", ""), c.shown);
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.shown.empty());
    } else {
      ASSERT_EQ(messages_.shown.size(), 1u);
      EXPECT_EQ(messages_.shown[0].caption, "Warning");
      EXPECT_EQ(messages_.shown[0].text, c.message);
    }
  }

  Press("btnOpen");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(fallback)));
  row->ShowFolder("");
  Press("btnOpen");
  EXPECT_EQ(opened_.size(), 1u) << "an empty folder field opens nothing";
}

// Browse opens with the start folder selected and in view, even below a
// folder with more subfolders than the tree shows at once.
TEST_F(MainWindowTest, BrowseShowsTheStartFolder) {
  Show();
  const std::string parent = root_ + "/many";
  for (int i = 0; i < 40; ++i) fs::create_directories(parent + "/a" + std::to_string(10 + i));
  const std::string start = parent + "/z_start";
  fs::create_directories(start);
  QString selected;
  bool inView = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>("tvFolders");
    inView = QTest::qWaitFor(
        [&] {
          const QRect row = tree->visualRect(tree->currentIndex());
          return row.isValid() && tree->viewport()->rect().contains(row);
        },
        5000);
    selected = tree->currentIndex().data().toString();
    dialog->close();
  });
  EXPECT_EQ(window_->ChooseFolder(start), "");
  EXPECT_EQ(selected, "z_start");
  EXPECT_TRUE(inView);
}

TEST_F(MainWindowTest, SettingsPreferenceAndFolderDialogsAreKeptAndShared) {
  Show();
  // Answers the next modal window with a click on its button `button`, after `act`.
  QStringList shown;
  const auto answer = [&shown](const char* button, std::function<void()> act = {}) {
    QTimer::singleShot(0, [&shown, button, act] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      shown.push_back(modal->objectName());
      if (act) act();
      modal->findChild<QAbstractButton*>(button)->click();
    });
  };
  answer("btnCancel");
  Press("btnSettings");
  QWidget* settings = window_->findChild<QWidget*>("frmSettings");
  answer("btnCancel");
  Press("btnOptions");
  answer("btnOk");
  Find<QAction>("mniSettings")->trigger();
  EXPECT_EQ(shown, QStringList({"frmSettings", "frmSettings", "frmSettings"}));
  EXPECT_EQ(window_->findChildren<QWidget*>("frmSettings"), QList<QWidget*>{settings}) << "created once, then kept";
  EXPECT_EQ(ReadString(GlobalObject->SettingsIniName(), "formatInfo1", "Description", ""),
            "ZUNE - MPEG-4 AVC Video (*.mp4)");

  // The preferences' Brows and the window's Browse share one folder tree.
  const std::string snaps = root_ + "/snaps";
  fs::create_directories(snaps);
  answer("btnOk", [&] {
    answer("btnOk", [&] { window_->findChild<TfmDirectory*>()->SelectFolder(snaps); });
    QApplication::activeModalWidget()->findChild<QAbstractButton*>("btnBrows")->click();
  });
  Find<QToolButton>("menubtnPreference")->click();
  EXPECT_EQ(ReadString(GlobalObject->SettingsIniName(), "settings", "SnapOutPutDir", ""), snaps);
  answer("btnCancel");
  Find<QAbstractButton>("btnBrows")->click();
  EXPECT_EQ(shown.mid(3), QStringList({"frmPreference", "fmDirectory", "fmDirectory"}));
  EXPECT_EQ(window_->findChildren<TfmDirectory*>().size(), 1);
}

// The click on its button that closes an open menu does not open it again;
// a menu closed another way (Escape, an item chosen, a click elsewhere)
// opens at the very next click, never after a dead one.
TEST_F(MainWindowTest, ClickOnItsButtonClosesAnOpenMenu) {
  Show();
  for (const auto& [buttonName, menuName] : {std::pair{"menubtnFile", "skPopupMenuFile"},
                                             {"menubtnEdit", "skPopupMenuEdit"},
                                             {"menubtnHelp", "skPopupMenuHelp"}}) {
    SCOPED_TRACE(buttonName);
    auto* button = Find<QToolButton>(buttonName);
    auto* menu = Find<QMenu>(menuName);
    int shown = 0;
    const auto counting = QObject::connect(menu, &QMenu::aboutToShow, [&] { ++shown; });

    QTimer::singleShot(50, [&] {
      EXPECT_EQ(QApplication::activePopupWidget(), menu);
      EXPECT_EQ(menu->geometry().topLeft(), button->mapToGlobal(QPoint(0, button->height())));
      // The press reaches the menu's window, which holds the mouse while it is
      // up; the release goes to the main window.
      const QPoint onButton = button->mapToGlobal(button->rect().center());
      QTest::mousePress(menu->windowHandle(), Qt::LeftButton, {}, menu->mapFromGlobal(onButton));
      QTest::qWait(20);  // a replayed press would reach the button now
      QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, window_->mapFromGlobal(onButton));
      // Never hang when the click did not reach the menu.
      QTimer::singleShot(200, menu, &QMenu::close);
    });
    button->click();
    QTest::qWait(100);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTimer::singleShot(50, [&] { menu->close(); });
    button->click();
    EXPECT_EQ(shown, 2);
    QObject::disconnect(counting);
  }
}

TEST_F(MainWindowTest, EditMenuOpensOnRightButton) {
  Show();
  window_->OpenDrive(test::DiscImage("no_audio"));
  auto* menu = Find<QMenu>("skPopupMenuEdit");
  bool seen = false;
  QTimer::singleShot(50, [&] {
    seen = QApplication::activePopupWidget() == menu;
    menu->close();
  });
  QTest::mousePress(List()->viewport(), Qt::RightButton, {}, QPoint(30, 10));
  EXPECT_TRUE(seen);
  QStringList items;
  for (QAction* item : menu->actions()) items << item->text();
  EXPECT_EQ(items, QStringList({"&Crop", "&Trim", "&Video Effect && Water Mark", "", "Select &all", "Select &none",
                                 "Select &main feature"}));
}

TEST_F(MainWindowTest, SelectAllAndNoneTickEveryTitle) {
  Show();
  window_->OpenDrive(test::DiscImage("three_titles"));
  const auto ticks = [this] {
    QList<bool> ticked;
    for (int row = 0; row < List()->RowCount(); ++row) ticked << (List()->Row(row)->checkState(colSource) == Qt::Checked);
    return ticked;
  };
  Find<QAction>("mniSelectNone")->trigger();
  EXPECT_EQ(ticks(), QList<bool>({false, false, false}));
  List()->Row(1)->setCheckState(colSource, Qt::Checked);
  // Ctrl+A with the menu closed, the focus in the list.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  List()->setFocus();
  QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ticks(), QList<bool>({true, true, true}));
  Find<QAction>("mniSelectNone")->trigger();
  Find<QAction>("mniSelectAll")->trigger();
  EXPECT_EQ(ticks(), QList<bool>({true, true, true}));
}

// A disc that hides its film among decoys: the film is marked and ticked
// alone, each decoy says why it is one, the log says why the ticks differ,
// and "Select main feature" brings the film-only choice back.
TEST_F(MainWindowTest, DecoysAreMarkedAndOnlyTheMainFeatureIsTicked) {
  Show();
  window_->OpenDrive(test::DiscImage("decoys"));
  ASSERT_EQ(List()->RowCount(), 11);
  for (int row = 0; row < 11; ++row) {
    SCOPED_TRACE(row);
    const QString feature = List()->Row(row)->text(colFeature);
    EXPECT_EQ(List()->Row(row)->checkState(colSource), row == 2 ? Qt::Checked : Qt::Unchecked);
    if (row == 2)
      EXPECT_EQ(feature, "   Main feature");
    else if (row == 10)
      EXPECT_EQ(feature, "");
    else
      EXPECT_TRUE(feature.startsWith("   Decoy: ") && feature.size() > 12) << feature.toStdString();
  }
  EXPECT_EQ(List()->Row(1)->text(colFeature), "   Decoy: repeats its cells");
  ExpectNoTextCut(*List());
  const QString log = Find<QPlainTextEdit>("mmoLog")->toPlainText();
  EXPECT_TRUE(log.contains("The disc has 9 decoy titles: only the main feature, title 3, is ticked."))
      << log.toStdString();

  Find<QAction>("mniSelectAll")->trigger();
  Find<QAction>("mniSelectMainFeature")->trigger();
  for (int row = 0; row < 11; ++row)
    EXPECT_EQ(List()->Row(row)->checkState(colSource), row == 2 ? Qt::Checked : Qt::Unchecked) << row;
  EXPECT_TRUE(Find<QMenu>("skPopupMenuEdit")->actions().contains(Find<QAction>("mniSelectMainFeature")));
}

// Preference "Crop black bars automatically": a new row comes with its bars
// cropped, and the log says what was found.
TEST_F(MainWindowTest, PreferredAutoCropCutsTheBarsOfNewRows) {
  Show();
  WriteString(GlobalObject->SettingsIniName(), "settings", "autoCropBars", "1");
  window_->OpenDrive(test::DiscImage("letterbox"));
  ASSERT_EQ(List()->RowCount(), 1);
  const TlvFilesRecord& rec = List()->Row(0)->Record;
  // tests/fixtures/discs/letterbox.json draws bars of 9, 71, 7 and 73 pixels.
  EXPECT_EQ(rec.CropLeft, 10);
  EXPECT_EQ(rec.CropTop, 72);
  EXPECT_EQ(rec.CropRight, 8);
  EXPECT_EQ(rec.CropBottom, 74);
  const QString log = Find<QPlainTextEdit>("mmoLog")->toPlainText();
  EXPECT_TRUE(log.contains("DVD Title 1: black bars cropped (left 10, top 72, right 8, bottom 74)")) << log.toStdString();
}

TEST_F(MainWindowTest, ClearLeavesNoTitleToStepTo) {
  Show();
  window_->OpenDrive(test::DiscImage("three_titles"));
  EXPECT_TRUE(Find<QWidget>("imgbtnNext")->isEnabled());
  Press("btnClear");
  EXPECT_FALSE(Find<QWidget>("imgbtnNext")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("imgbtnPre")->isEnabled());
}

TEST_F(MainWindowTest, OutputFolderFieldFollowsTheFallbackOfARun) {
  Show();
  // A folder below a plain file can never be made, not even by root.
  const std::string blocked = root_ + "/file/out";
  std::ofstream(root_ + "/file") << "x";
  WriteString(GlobalObject->SettingsIniName(), "settings", "OutPutDir", blocked);
  window_->findChild<TOutputFolderRow*>()->ShowFolder(blocked);
  window_->OpenDrive(test::DiscImage("no_audio"));
  EXPECT_EQ(StartAndCloseTheReport([this] { Press("btnStart"); }), "1 title: 1 converted.");

  const std::string fallback = root_ + "/home/tarnwell";
  ASSERT_FALSE(messages_.shown.empty());
  EXPECT_EQ(messages_.shown[0].text,
            "Cannot create output directory:" + blocked + ".It will create default directory " + fallback + "!");
  EXPECT_EQ(Find<QLineEdit>("edDirectory")->text().toStdString(), fallback);
  EXPECT_TRUE(fs::exists(fallback + "/DVD Title 1_(new).mp4"));
  opened_.clear();
  Press("btnOpen");
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(fallback)));
}

// A conversion that died left an unfinished file of ours: the window offers
// to remove it at its start; other programs' ".part" files stay.
TEST_F(MainWindowTest, LeftoversOfADeadConversionAreOfferedForRemoval) {
  const std::string out = root_ + "/out";
  fs::create_directories(out);
  std::ofstream(out + "/DVD Title 1_(new).mp4.part") << "x";
  std::ofstream(out + "/download.zip.part") << "x";
  WriteString(root_ + "/config/" + kSettingsIniFile, "settings", "OutPutDir", out);
  messages_.answers = {true};
  Show();
  ASSERT_EQ(messages_.asked.size(), 1u);
  EXPECT_EQ(messages_.asked[0].first, kLeftoversCaption);
  EXPECT_NE(messages_.asked[0].second.find("left 1 unfinished file(s) in " + out + ":\n  DVD Title 1_(new).mp4.part\n"),
            std::string::npos)
      << messages_.asked[0].second;
  EXPECT_FALSE(fs::exists(out + "/DVD Title 1_(new).mp4.part"));
  EXPECT_TRUE(fs::exists(out + "/download.zip.part"));
}

TEST_F(MainWindowTest, PlugInMessagesGoToTheDiagnosticLog) {
  Show();
  ::testing::internal::CaptureStderr();
  window_->OpenDrive(test::DiscImage("second_unreadable"));
  QCoreApplication::processEvents();
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal.find("dvddec"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("libdvdread"), std::string::npos) << terminal;
  const QString log = Find<QPlainTextEdit>("mmoLog")->toPlainText();
  EXPECT_TRUE(log.contains("dvddec: title 2 skipped")) << log.toStdString();
}

// The window loads the player's media libraries as it is made, before any
// preview: their log lines reach the log sink from the start.
TEST_F(MainWindowTest, MediaLibrariesAreLoadedAtCreation) {
  FFLoader().UnloadLibs(kPlayerLibs);
  ASSERT_FALSE(FFLoader().LibsLoaded(kPlayerLibs));
  Show();
  EXPECT_TRUE(FFLoader().LibsLoaded(kPlayerLibs));
  EXPECT_TRUE(Find<QPlainTextEdit>("mmoLog")->toPlainText().isEmpty());
}

// The output folder field has the profile picker's background.
TEST_F(MainWindowTest, OutputFolderFieldHasThePickersBackground) {
  Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  auto* field = Find<QLineEdit>("edDirectory");
  field->clear();
  const QImage image = field->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(246, 247, 248));
}

TEST_F(MainWindowTest, PagesAndFoldersThatCannotBeOpenedAreTold) {
  Show();
  SetDesktopOpener([](const QUrl&) { return false; });
  Press("btnOpen");
  Find<QToolButton>("menubtnWebsite")->click();
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].caption, "Warning");
  EXPECT_EQ(messages_.shown[0].text, "Can't open the folder " + root_ + "/home/tarnwell.");
  EXPECT_EQ(messages_.shown[1].text,
            "Can't open the file " + QUrl(QString::fromStdString(GlobalObject->ProductUrl())).toLocalFile().toStdString() + ".");
}

// With no web site, Website opens the README that comes with the program
// and Support the manual.
TEST_F(MainWindowTest, WebsiteAndSupportOpenThePagesThatComeWithTheProgram) {
  Show();
  Find<QToolButton>("menubtnWebsite")->click();
  Find<QAction>("mniSupport")->trigger();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0].toString().toStdString(), GlobalObject->ProductUrl());
  QFile readme(opened_[0].toLocalFile());
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << opened_[0].toString().toStdString();
  EXPECT_TRUE(readme.readLine().startsWith("# Kestrix DVD to ZUNE Converter"));
  EXPECT_EQ(opened_[1], ManualUrl());
}

TEST_F(MainWindowTest, LeftPressOutsideThePickerClosesItsList) {
  Show();
  auto* lst1 = Find<QWidget>("lst1");
  auto* imgbtn1 = Find<QWidget>("imgbtn1");
  QTest::mouseClick(imgbtn1, Qt::LeftButton);
  ASSERT_TRUE(lst1->isVisible());
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(200, 40));
  EXPECT_FALSE(lst1->isVisible());
}

// Every menu and item has a mnemonic of its own within its menu, and the
// usual keys reach their items with the menus closed.
TEST_F(MainWindowTest, MenusHaveMnemonicsAndTheUsualKeysWork) {
  Show();
  const auto mnemonic = [](QString text) {
    text.replace("&&", "");
    const qsizetype at = text.indexOf('&');
    return at < 0 || at + 1 >= text.size() ? QChar() : text[at + 1].toLower();
  };
  const auto expectMnemonics = [&](const QStringList& texts, const char* where) {
    SCOPED_TRACE(where);
    QSet<QChar> used;
    for (const QString& text : texts) {
      if (text.isEmpty()) continue;  // a separator
      const QChar key = mnemonic(text);
      EXPECT_FALSE(key.isNull()) << text.toStdString();
      EXPECT_FALSE(used.contains(key)) << text.toStdString();
      used.insert(key);
    }
  };
  QStringList bar;
  for (const char* button : {"menubtnFile", "menubtnEdit", "menubtnPreference", "menubtnHelp", "menubtnWebsite"})
    bar << Find<QToolButton>(button)->text();
  expectMnemonics(bar, "menu bar");
  for (const char* menu : {"skPopupMenuFile", "skPopupMenuEdit", "skPopupMenuHelp", "skPopupMenuAddDVD"}) {
    QStringList items;
    for (QAction* item : Find<QMenu>(menu)->actions()) items << item->text();
    expectMnemonics(items, menu);
  }
  expectMnemonics({Find<QAction>("mniOpenImage")->text()}, "mniAddDVDDriver");

  window_->OpenDrive(test::DiscImage("three_titles"));
  // Keys go to the active window: again after each menu or dialog.
  const auto activate = [this] {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    List()->setFocus();
  };
  activate();
  // F1 opens the help, Ctrl+Q asks before it quits, Ctrl+O opens the image chooser.
  opened_.clear();
  QTest::keyClick(List(), Qt::Key_F1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], ManualUrl());
  EXPECT_TRUE(QFileInfo(opened_[0].toLocalFile()).isFile()) << "the manual comes with the program";
  messages_.asked.clear();
  QTest::keyClick(List(), Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(messages_.asked.size(), 1u);
  EXPECT_EQ(messages_.asked[0].second, "Do you really want to exit?");
  EXPECT_TRUE(window_->isVisible());
  QString chooser;
  QTimer::singleShot(50, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      chooser = dialog->windowTitle();
      dialog->close();
    }
  });
  QTest::keyClick(List(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(chooser, "Open DVD image or folder");
  activate();

  // Space in the preview plays and pauses; elsewhere it is no preview key.
  auto* pause = Find<QAbstractButton>("imgbtnPause");
  auto* play = Find<QAbstractButton>("imgbtnPlay");
  Find<QWidget>("pan1")->setFocus();
  QTest::keyClick(Find<QWidget>("pan1"), Qt::Key_Space);
  EXPECT_TRUE(pause->isEnabled());
  EXPECT_FALSE(play->isEnabled());
  QTest::keyClick(Find<QWidget>("pan1"), Qt::Key_Space);
  EXPECT_TRUE(play->isEnabled());
  EXPECT_FALSE(pause->isEnabled());
  List()->setFocus();
  QTest::keyClick(List(), Qt::Key_Space);
  EXPECT_TRUE(play->isEnabled()) << "Space outside the preview played";
  // Alt+F opens the File menu (the button's click comes a moment later, as a mouse's would).
  bool fileMenuShown = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      fileMenuShown = popup == Find<QMenu>("skPopupMenuFile");
      popup->close();
    }
  });
  poll.start();
  QTest::keyClick(List(), Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileMenuShown; }, 3000));
  poll.stop();
}

// Exit and the window manager's close button (a close request) ask first.
TEST_F(MainWindowTest, ExitAsksFirst) {
  const std::function<void()> closers[] = {[this] { Press("btnExit"); }, [this] { window_->close(); }};
  for (const auto& close : closers) {
    Show();
    window_->OpenDrive(test::DiscImage("no_audio"));
    messages_.asked.clear();
    messages_.answers = {false};
    close();
    ASSERT_EQ(messages_.asked.size(), 1u);
    EXPECT_EQ(messages_.asked[0].first, "Warning");
    EXPECT_EQ(messages_.asked[0].second, "Do you really want to exit?");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_NE(GlobalObject, nullptr);
    EXPECT_EQ(List()->RowCount(), 1);

    messages_.answers = {true};
    close();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(GlobalObject, nullptr);
  }
}

}  // namespace
}  // namespace kx
