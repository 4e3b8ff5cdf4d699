// Program start offscreen: the first start's settings, the start-up picture,
// the About window and the application-wide exception handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/application_title.h"
#include "app/global_object.h"
#include "app/settings_store.h"
#include "app/sound_settings.h"
#include "app/ui/application.h"
#include "window/cover_window.h"
#include "window/main_window.h"
#include "engine/support/ffmpeg_exception.h"
#include "support/app_environment.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The application lives from before the first test until after the last,
// and is gone before the program's static objects are destroyed.
const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<TApplication>);

// Returns the application created by the environment as a TApplication, so tests can route its
// message boxes to a recorder.
TApplication& App() { return test::AppEnvironment<TApplication>::Instance(); }

// A fresh $HOME and an empty $KESTRIX_CONFIG_DIR for one test.
class StartupTest : public ::testing::Test {
 protected:
  // HOME and KESTRIX_CONFIG_DIR are set for the whole process, so the code under test reads this
  // test's empty folders. The previous HOME is kept so that TearDown can restore it.
  void SetUp() override {
    const std::string root =
        test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    home_ = root + "/home";
    config_ = root + "/config";
    fs::create_directories(home_);
    fs::create_directories(config_);
    oldHome_ = std::getenv("HOME");
    setenv("HOME", home_.c_str(), 1);
    setenv("KESTRIX_CONFIG_DIR", config_.c_str(), 1);
  }
  // Restores HOME and removes the config variable, so the next test starts from the process's own
  // environment.
  void TearDown() override {
    setenv("HOME", oldHome_.c_str(), 1);
    unsetenv("KESTRIX_CONFIG_DIR");
  }
  std::string Ini() const { return config_ + "/kestrixzudeduzirevezuzidi.ini"; }
  // The folder expected whenever no stored folder is usable.
  std::string Fallback() const { return home_ + "/tarnwell"; }

  std::string home_;
  std::string config_;
  std::string oldHome_;
};

// Constructing and showing the main window with no extra drives is enough to create the INI and
// store both folders.
TEST_F(StartupTest, FirstStartStoresFallbackFolders) {
  TfrmMain window({});
  window.show();

  ASSERT_TRUE(fs::exists(Ini()));
  EXPECT_EQ(ReadString(Ini(), "settings", "OutPutDir", ""), Fallback());
  EXPECT_EQ(ReadString(Ini(), "settings", "SnapOutPutDir", ""), Fallback());
  EXPECT_FALSE(fs::exists(Fallback())) << "the first show creates no folder";
  EXPECT_EQ(window.findChild<QLineEdit*>("edDirectory")->text().toStdString(), Fallback());

  const std::string appName = "Kestrix DVD to ZUNE Converter";
  EXPECT_EQ(window.windowTitle().toStdString(), appName);
  EXPECT_EQ(ApplicationTitle(), appName);
  // A display name of its own would be appended to every window and message box caption.
  EXPECT_EQ(QApplication::applicationDisplayName(), QApplication::applicationName());
  EXPECT_EQ(GlobalObject->VersionText(), TGlobalObject::FileVersionText());
  EXPECT_EQ(window.findChild<QLabel*>("lblAppName")->text().toStdString(),
            appName + TGlobalObject::FileVersionText());
  // The log box exists in the window but starts hidden.
  auto* log = window.findChild<QPlainTextEdit*>("mmoLog");
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->isVisible());
}

TEST_F(StartupTest, StoredFoldersAreKeptOnlyWhenWritable) {
  const std::string writable = home_ + "/videos";
  fs::create_directories(writable);
  struct Case {
    std::string stored;
    std::string used;
  };
  // A folder that exists is kept, while a missing folder or an empty string falls back. The
  // fallback replaces the stored value in the INI, not only in edDirectory.
  for (const Case& c : {Case{writable, writable}, Case{home_ + "/gone", Fallback()}, Case{"", Fallback()}}) {
    SCOPED_TRACE(c.stored);
    // Removing the INI first means each case's window sees only the two keys written for it; the
    // window of each case is destroyed at the end of that iteration.
    fs::remove(Ini());
    WriteString(Ini(), "settings", "OutPutDir", c.stored);
    WriteString(Ini(), "settings", "snapOutPutDir", c.stored);
    TfrmMain window({});
    window.show();
    EXPECT_EQ(ReadString(Ini(), "settings", "OutPutDir", ""), c.used);
    EXPECT_EQ(ReadString(Ini(), "settings", "SnapOutPutDir", ""), c.used);
    EXPECT_EQ(window.findChild<QLineEdit*>("edDirectory")->text().toStdString(), c.used);
  }
}

TEST_F(StartupTest, StoredVolumeOutsideRangeReadsAsHalf) {
  struct Case {
    const char* stored;  // nullptr: no key
    int volume;
  };
  // Values from 0 to 128 are kept, such as 0, 77 and 128; 129, 200 and -1 read as 64. Text that is
  // not a number, and a missing key, read as 0.
  for (const Case& c : {Case{"200", 64}, Case{"-1", 64}, Case{"129", 64}, Case{"0", 0}, Case{"128", 128},
                        Case{"77", 77}, Case{"loud", 0}, Case{nullptr, 0}}) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    fs::remove(Ini());
    if (c.stored) WriteString(Ini(), "settings", "volume", c.stored);
    EXPECT_EQ(ReadVolume(Ini()), c.volume);
  }
}

TEST_F(StartupTest, CommandLineDrivesAreKeptAsAbsolutePaths) {
  // The first argument, the program name, is dropped. A relative path is made absolute against the
  // current folder, and a file URL becomes a local path with %20 decoded to a space.
  const auto drives =
      ExtraDrivesFrom({"kestrix", "/discs/a.iso", "relative/VIDEO_TS", "file:///media/me/MY%20DISC"});
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0], "/discs/a.iso");
  EXPECT_EQ(drives[1], fs::current_path().string() + "/relative/VIDEO_TS");
  EXPECT_EQ(drives[2], "/media/me/MY DISC");
  TfrmMain window(drives);
  EXPECT_EQ(window.ExtraDrives(), drives);
}

TEST_F(StartupTest, AboutShowsNameVersionAndProductPage) {
  TfrmMain window({});
  window.show();
  auto* about = window.findChild<QAction*>("mniAbout");
  ASSERT_NE(about, nullptr);
  for (int opening = 0; opening < 2; ++opening) {
    bool seen = false;
    // trigger() opens the About window modally and returns only when it closes, so this zero-delay
    // timer runs inside the dialog's event loop, checks it and closes it with Ok. That is why seen
    // can be tested right after trigger().
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->objectName(), "frmAbout");
      EXPECT_EQ(dialog->windowTitle(), "About");
      EXPECT_EQ(dialog->size(), QSize(340, 187));
      EXPECT_EQ(dialog->findChild<QLabel*>("lblAppName")->text().toStdString(),
                GlobalObject->AppName() + GlobalObject->VersionText());
      EXPECT_TRUE(dialog->findChild<QLabel*>("lblProductUrl")
                      ->text()
                      .contains(QString::fromStdString(GlobalObject->ProductUrl())));
      auto* ok = dialog->findChild<QPushButton*>("btnOk");
      EXPECT_EQ(ok->text(), "&Ok");
      ok->click();
    });
    about->trigger();
    EXPECT_TRUE(seen);
  }
  // After two openings there is still one frmAbout child, so the same dialog object is shown
  // again.
  EXPECT_EQ(window.findChildren<QDialog*>("frmAbout").size(), 1) << "the About window is kept";
}

TEST_F(StartupTest, CoverShowsItsPictureUntilTheMainWindowShows) {
  // The cover takes a folder with a trailing slash and loads skin/dvdzunecover.jpg from it.
  TfrmCover cover(test::BuildDir() + "/");
  cover.ShowAtOnce();
  ASSERT_FALSE(cover.Picture().isNull());
  EXPECT_EQ(cover.size(), QSize(480, 280));
  EXPECT_TRUE(cover.isVisible());
  // The disc in the picture is orange at its rim and dark blue inside.
  const QColor rim = cover.Picture().pixelColor(40, 100);
  EXPECT_GT(rim.red(), 200);
  EXPECT_LT(rim.blue(), 80);
  EXPECT_LT(cover.Picture().pixelColor(90, 120).red(), 40);

  TfrmMain window({});
  cover.WatchMainWindow(&window);
  // After 1.3 seconds with the main window built but not shown, the cover must still be visible;
  // it has to hide within 2.5 seconds once the window shows.
  QTest::qWait(1300);
  EXPECT_TRUE(cover.isVisible()) << "closed before the main window showed";
  window.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cover.isVisible(); }, 2500));
}

TEST_F(StartupTest, CoverWithoutUsablePictureStaysHidden) {
  std::ifstream real(test::BuildDir() + "/skin/dvdzunecover.jpg", std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
  // The real picture must be well over 200 bytes, so that its first 200 bytes are a truncated
  // file.
  ASSERT_GT(jpeg.size(), 1000u);
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no picture file
  };
  // A missing file, an empty file, bytes that are no picture and a truncated picture all leave
  // Picture null and the cover hidden.
  for (const Case& c : {Case{"missing", std::nullopt}, Case{"empty", ""},
                        Case{"garbage", std::string(5000, 'x')}, Case{"headerOnly", jpeg.substr(0, 200)}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = home_ + "/" + c.name + "/";
    fs::create_directories(folder + "skin");
    if (c.file) std::ofstream(folder + "skin/dvdzunecover.jpg", std::ios::binary) << *c.file;
    TfrmCover cover(folder);
    cover.ShowAtOnce();
    EXPECT_TRUE(cover.Picture().isNull());
    EXPECT_FALSE(cover.isVisible());
  }
}

// Raises what it was given from inside an event handler.
class ThrowingObject : public QObject {
 public:
  explicit ThrowingObject(std::function<void()> raise) : raise_(std::move(raise)) {}
  // Raises on every event it receives, so the exception leaves the event delivery and reaches the
  // application's handler; the return is reached only if raise_ returns.
  bool event(QEvent*) override {
    raise_();
    return true;
  }

 private:
  std::function<void()> raise_;
};

TEST_F(StartupTest, ExceptionHandlerShowsMessageWithFullStopAndIcon) {
  struct Case {
    std::function<void()> raise;
    std::string text;
    MessageIcon icon;
  };
  // A full stop is added only when the last character sorts after '.': the 2 in Disk 2 gets one,
  // while '.', '!' and ')' get none, and empty text stays empty. FFmpegException shows a Warning
  // icon and other exceptions an Error icon. A thrown value that is not an exception gets a fixed
  // text.
  const Case cases[] = {
      {[] { throw FFmpegException("Could not open input file"); }, "Could not open input file.",
       MessageIcon::Warning},
      // "'" sorts before ".": no full stop.
      {[] { throw FFmpegException("Unknown encoder 'x'"); }, "Unknown encoder 'x'", MessageIcon::Warning},
      {[] { throw std::runtime_error("Disk 2"); }, "Disk 2.", MessageIcon::Error},
      {[] { throw std::runtime_error("Finished."); }, "Finished.", MessageIcon::Error},
      {[] { throw std::runtime_error("Stop!"); }, "Stop!", MessageIcon::Error},
      {[] { throw std::runtime_error("(see log)"); }, "(see log)", MessageIcon::Error},
      {[] { throw std::runtime_error(""); }, "", MessageIcon::Error},
      {[] { throw 42; }, "An unexpected error occurred.", MessageIcon::Error},
  };
  test::ScriptedMessages boxes;
  // The recorder is removed again before the loop's results are checked and before boxes is
  // destroyed, so the application never keeps a pointer to a dead recorder.
  App().SetMessageBoxes(&boxes);
  SetApplicationTitle("Kestrix DVD Ripper");
  for (const Case& c : cases) {
    ThrowingObject target(c.raise);
    QEvent event(QEvent::User);
    // sendEvent returns false: the handler shows the message, absorbs the exception, and the event
    // counts as not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
  }
  App().SetMessageBoxes(nullptr);
  ASSERT_EQ(boxes.shown.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(boxes.shown[i].caption, "Kestrix DVD Ripper");
    EXPECT_EQ(boxes.shown[i].text, cases[i].text);
    EXPECT_EQ(boxes.shown[i].icon, cases[i].icon);
  }
}

TEST_F(StartupTest, SettingsThatCannotBeWrittenAreReportedOnceAndTheWindowIsComplete) {
  // The settings folder lies under a regular file, so no write can succeed.
  const std::string blocker = home_ + "/not-a-folder";
  // A regular file stands where the settings folder's parent should be, so the folder can never be
  // created.
  std::ofstream(blocker) << "x";
  setenv("KESTRIX_CONFIG_DIR", (blocker + "/config").c_str(), 1);
  test::ScriptedMessages boxes;
  App().SetMessageBoxes(&boxes);
  const std::string image = test::DiscImage("no_audio");
  {
    TfrmMain window({image});
    window.show();
    EXPECT_TRUE(window.isVisible());
    // What the window can read it shows all the same: folder, profile, drive menu.
    EXPECT_EQ(window.findChild<QLineEdit*>("edDirectory")->text().toStdString(), Fallback());
    EXPECT_FALSE(window.findChild<QLineEdit*>("edt1")->text().isEmpty());
    QStringList drives;
    for (QAction* item : window.findChild<QMenu*>("mniAddDVDDriver")->actions()) drives << item->text();
    // A drive menu item reads as the image path, a colon and the disc's label, and it is listed
    // even though the settings could not be saved.
    EXPECT_TRUE(drives.contains(QString::fromStdString(image + ":KX_NO_AUDIO"))) << drives.join(", ").toStdString();
  }
  App().SetMessageBoxes(nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Error);
  EXPECT_NE(boxes.shown[0].text.find("The setting could not be saved."), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find(blocker), std::string::npos) << boxes.shown[0].text;
}

}  // namespace
}  // namespace kx
