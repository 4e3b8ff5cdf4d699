// The preferences dialog and the directory chooser offscreen: stored values
// shown with the folder fallback, the pairs of boxes that keep one ticked,
// the quality controls, Default, Ok and Cancel, and the snapshot folder
// chosen through the folder tree.
#include "window/preference_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/resource.h>

#include "app/global_object.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "window/desktop_links.h"
#include "window/directory_chooser.h"
#include "support/app_environment.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Registers an environment that supplies the QApplication for every test here; keeping the
// returned pointer in a constant makes the registration run before main. Google Test owns the
// environment object.
const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<QApplication>);

// Reads a whole file into a string so tests can check that an action left the settings file byte
// for byte unchanged.
std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Files this process writes may not grow beyond `bytes` meanwhile: writing
// a larger settings file fails, for root as for anyone, as on a full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with an error
  // instead of ending the test process. Only the soft limit changes; the saved limits are restored
  // by the destructor.
  explicit FileSizeLimit(rlim_t bytes) : oldSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undoes the constructor in reverse order: first the old limit, then the old SIGXFSZ handler.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit saved_{};
  void (*oldSignal_)(int);
};

// The dialog in a fresh $HOME, its folder chooser answering `chosen_`.
class PreferenceTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder named after the test, with HOME inside it, so the
  // fallback snapshot folder the tests expect is root_/home/tarnwell. The desktop opener is
  // replaced so that Open records URLs and reports success instead of launching anything.
  void SetUp() override {
    root_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ + "/home");
    oldHome_ = std::getenv("HOME");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    ini_ = root_ + "/settings.ini";
    fallback_ = root_ + "/home/tarnwell";
    SetDesktopOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
  }
  // The dialog is destroyed first, while the recording opener and the scratch HOME it may still
  // use are in place.
  void TearDown() override {
    dialog_.reset();
    SetDesktopOpener({});
    setenv("HOME", oldHome_.c_str(), 1);
  }
  // The dialog is built only once and then shown again; later calls reuse it, and each showing
  // reloads the stored values. The chooser callback ignores its start folder and returns chosen_,
  // so a test scripts Browse by setting chosen_ before pressing it.
  void Show() {
    if (!dialog_)
      dialog_ = std::make_unique<TfrmPreference>(
          ini_, messages_, [this](const std::string&) { return chosen_; }, nullptr);
    dialog_->show();
  }
  template <class T>
  T* Find(const char* name) {
    // A missing control gives a named non-fatal failure and a null pointer, so the test stops at
    // its next use.
    T* control = dialog_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  bool Ticked(const char* name) { return Find<QCheckBox>(name)->isChecked(); }
  QString Folder() { return Find<QLineEdit>("edtSnapDirectory")->text(); }
  // Clicking, unlike setChecked, toggles the box and emits clicked, which is what the dialog's
  // pair and enable logic reacts to. QAbstractButton covers both check boxes and push buttons.
  void Press(const char* name) { Find<QAbstractButton>(name)->click(); }
  // The radio buttons in child order; the index matches the stored priority, e.g. index 3 is
  // "Lowest" and clicking index 2 stores "2".
  QList<QRadioButton*> Priorities() { return Find<QGroupBox>("rdGrpPriority")->findChildren<QRadioButton*>(); }
  std::string Stored(const char* key) { return ReadString(ini_, "settings", key, "<none>"); }

  std::string root_;
  std::string oldHome_;
  std::string ini_;
  std::string fallback_;
  std::string chosen_;
  test::ScriptedMessages messages_;
  std::vector<QUrl> opened_;
  std::unique_ptr<TfrmPreference> dialog_;
};

// The folder key is written as SnapOutPutDir but read as snapOutPutDir, so these tests rely on key
// names matching regardless of case.
TEST_F(PreferenceTest, ShowsTheStoredValuesAndReplacesAnUnusableFolder) {
  WriteString(ini_, "settings", "SnapOutPutDir", root_ + "/missing");
  // Both boxes are stored unticked, yet the other box of each pair shows ticked: Full size and
  // Bmp.
  WriteInteger(ini_, "settings", "snapJpg", 0);
  WriteInteger(ini_, "settings", "snapSmallSize", 0);
  WriteInteger(ini_, "settings", "jpgCmp", 55);
  WriteInteger(ini_, "settings", "Priority", 3);
  Show();
  EXPECT_EQ(dialog_->windowTitle(), "Preference");
  EXPECT_EQ(Folder().toStdString(), fallback_);
  EXPECT_EQ(Stored("snapOutPutDir"), fallback_) << "the fallback is stored at once";
  EXPECT_TRUE(Ticked("ckFullSize"));
  EXPECT_FALSE(Ticked("ckSmallSize"));
  EXPECT_TRUE(Ticked("ckBmp"));
  EXPECT_FALSE(Ticked("ckJpg"));
  // While Jpg is unticked the quality controls still show the stored 55 but are disabled; ticking
  // Jpg enables both.
  EXPECT_FALSE(Find<QSpinBox>("spedCmp")->isEnabled());
  EXPECT_FALSE(Find<QSlider>("trcCmp")->isEnabled());
  EXPECT_EQ(Find<QSpinBox>("spedCmp")->value(), 55);
  EXPECT_EQ(Find<QSlider>("trcCmp")->value(), 55);
  ASSERT_EQ(Priorities().size(), 4);
  EXPECT_TRUE(Priorities()[3]->isChecked());
  EXPECT_EQ(Priorities()[3]->text(), "Lowest");

  Press("ckJpg");
  EXPECT_TRUE(Find<QSpinBox>("spedCmp")->isEnabled());
  EXPECT_TRUE(Find<QSlider>("trcCmp")->isEnabled());
}

// A settings file that cannot be written still shows what it holds; the
// fallback folder it could not store is shown, and the failure told.
TEST_F(PreferenceTest, UnwritableSettingsFileStillShowsItsValues) {
  WriteString(ini_, "settings", "SnapOutPutDir", root_ + "/missing");
  WriteInteger(ini_, "settings", "snapBmp", 0);
  WriteInteger(ini_, "settings", "jpgCmp", 55);
  WriteInteger(ini_, "settings", "priority", 3);
  std::ofstream(ini_, std::ios::app) << "; " << std::string(8192, 'x') << "\n";
  const std::string before = FileText(ini_);
  {
    const FileSizeLimit limit(4096);
    Show();
  }
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Folder().toStdString(), fallback_);
  EXPECT_FALSE(Ticked("ckBmp"));
  EXPECT_TRUE(Ticked("ckJpg"));
  EXPECT_EQ(Find<QSpinBox>("spedCmp")->value(), 55);
  EXPECT_TRUE(Priorities()[3]->isChecked());
  // The failure message is queued, so it appears only after pending events run; it names the
  // settings file.
  QApplication::processEvents();  // told once the dialog is up
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].text.find(ini_), std::string::npos) << messages_.shown[0].text;
  EXPECT_EQ(FileText(ini_), before);
}

// For each pair, the clicked box starts as the only one ticked. Clicking it would leave both boxes
// off, so the dialog ticks it again. Once the other box is ticked too, the same click unticks it.
TEST_F(PreferenceTest, OneBoxOfEachPairStaysTicked) {
  Show();
  struct Case {
    const char* clicked;
    const char* other;
  };
  for (const Case& c : {Case{"ckFullSize", "ckSmallSize"}, Case{"ckSmallSize", "ckFullSize"}, Case{"ckBmp", "ckJpg"},
                        Case{"ckJpg", "ckBmp"}}) {
    SCOPED_TRACE(c.clicked);
    Find<QCheckBox>(c.other)->setChecked(false);
    Find<QCheckBox>(c.clicked)->setChecked(true);
    Press(c.clicked);
    EXPECT_TRUE(Ticked(c.clicked)) << "the last ticked box of its pair";
    Find<QCheckBox>(c.other)->setChecked(true);
    Press(c.clicked);
    EXPECT_FALSE(Ticked(c.clicked));
  }
}

TEST_F(PreferenceTest, QualityTrackBarAndOkStoreTheChoices) {
  Show();
  // Slider and spin box mirror each other in both directions: 100 goes to the spin box, and 7 goes
  // back to the slider.
  Find<QSlider>("trcCmp")->setValue(100);
  EXPECT_EQ(Find<QSpinBox>("spedCmp")->value(), 100);
  Find<QSpinBox>("spedCmp")->setValue(7);
  EXPECT_EQ(Find<QSlider>("trcCmp")->value(), 7);
  // The click leaves Small size unticked and Full size ticked, as the stored 0 and 1 show.
  Press("ckSmallSize");
  Priorities()[2]->click();
  Press("btnOk");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Stored("jpgCmp"), "7");
  EXPECT_EQ(Stored("snapSmallSize"), "0");
  EXPECT_EQ(Stored("snapFullSize"), "1");
  EXPECT_EQ(Stored("priority"), "2");
  // The fallback folder is stored even though no folder was ever chosen.
  EXPECT_EQ(Stored("SnapOutPutDir"), fallback_);
}

// Default only changes the controls: after Cancel the file is byte-identical, and the next Show
// brings back the 80 stored earlier. Only Ok writes the default values: quality 20, Bmp, full
// size, priority 1 and the default parallel count.
TEST_F(PreferenceTest, DefaultIsStoredOnlyByOk) {
  Show();
  Find<QSpinBox>("spedCmp")->setValue(80);
  Press("btnOk");
  Show();
  const std::string before = FileText(ini_);
  Press("btnDefault");
  EXPECT_EQ(Find<QSpinBox>("spedCmp")->value(), 20);
  EXPECT_FALSE(Ticked("ckJpg"));
  Press("btnCancel");
  EXPECT_EQ(FileText(ini_), before);

  Show();
  EXPECT_EQ(Find<QSpinBox>("spedCmp")->value(), 80) << "showing reloads the stored values";
  Press("btnDefault");
  Press("btnOk");
  EXPECT_EQ(Stored("jpgCmp"), "20");
  EXPECT_EQ(Stored("snapJpg"), "0");
  EXPECT_EQ(Stored("snapBmp"), "1");
  EXPECT_EQ(Stored("snapFullSize"), "1");
  EXPECT_EQ(Stored("snapSmallSize"), "0");
  EXPECT_EQ(Stored("priority"), "1");
  EXPECT_EQ(Stored("parallelTitles"), std::to_string(DefaultParallelTitles()));
}

// "Name files after the disc" is off until ticked; Ok stores it, Default unticks it.
TEST_F(PreferenceTest, NameFilesAfterTheDiscIsOffUntilChosen) {
  Show();
  EXPECT_FALSE(Ticked("ckNameAfterDisc"));
  Find<QCheckBox>("ckNameAfterDisc")->setChecked(true);
  Press("btnOk");
  EXPECT_EQ(Stored("nameFilesAfterDisc"), "1");
  Show();
  EXPECT_TRUE(Ticked("ckNameAfterDisc"));
  Press("btnDefault");
  EXPECT_FALSE(Ticked("ckNameAfterDisc"));
  Press("btnOk");
  EXPECT_EQ(Stored("nameFilesAfterDisc"), "0");
}

// "Titles converted at once": 1 to the cores, half of them by default; a
// stored count above the cores (a file from a larger machine) shows the cores.
TEST_F(PreferenceTest, TitlesConvertedAtOnceKeepToTheCores) {
  Show();
  // The same spin box pointer stays valid across the later Show calls, because the dialog is
  // reused.
  QSpinBox* atOnce = Find<QSpinBox>("spedParallel");
  EXPECT_EQ(atOnce->minimum(), 1);
  EXPECT_EQ(atOnce->maximum(), MaxParallelTitles());
  EXPECT_EQ(atOnce->value(), std::max(MaxParallelTitles() / 2, 1));
  // Values below the range are clamped to the minimum, so 0 becomes 1.
  atOnce->setValue(0);
  EXPECT_EQ(atOnce->value(), 1);
  atOnce->setValue(MaxParallelTitles());
  Press("btnOk");
  EXPECT_EQ(Stored("parallelTitles"), std::to_string(MaxParallelTitles()));

  // A stored count above the cores is shown as the maximum, and a non-numeric value falls back to
  // the default.
  WriteInteger(ini_, "settings", "parallelTitles", MaxParallelTitles() + 7);
  Show();
  EXPECT_EQ(atOnce->value(), MaxParallelTitles());
  Press("btnCancel");
  WriteString(ini_, "settings", "parallelTitles", "many");
  Show();
  EXPECT_EQ(atOnce->value(), DefaultParallelTitles());
}

// "Crop black bars automatically" and the .srt files: off until ticked,
// stored by Ok, cleared by Default.
TEST_F(PreferenceTest, TickBoxesAreStoredOnOk) {
  struct Box {
    const char* name;
    const char* text;
    const char* key;
  };
  // The texts are compared exactly, including the & that marks each keyboard shortcut.
  for (const Box& box : {Box{"ckAutoCrop", "Crop black bars &automatically", "autoCropBars"},
                         Box{"ckSrtFiles", "Write subtitles as &text (.srt) beside each file", "writeSrtFiles"}}) {
    SCOPED_TRACE(box.name);
    Show();
    QCheckBox* tick = Find<QCheckBox>(box.name);
    EXPECT_EQ(tick->text(), box.text);
    EXPECT_FALSE(tick->isChecked());
    tick->setChecked(true);
    Press("btnOk");
    EXPECT_EQ(Stored(box.key), "1");
    Show();
    EXPECT_TRUE(tick->isChecked());
    Press("btnDefault");
    Press("btnOk");
    EXPECT_EQ(Stored(box.key), "0");
  }
}

// Each browse result is stored at once. An empty answer, which is what a cancelled chooser
// returns, changes nothing. A path that does not exist as a folder keeps the previous folder and
// warns. An existing folder that cannot be written switches to the fallback with a permission
// warning. The cases run in order, so each one starts from the folder the previous case left.
TEST_F(PreferenceTest, BrowseChecksTheChosenFolderAndStoresItAtOnce) {
  const std::string writable = root_ + "/snaps";
  fs::create_directories(writable);
  Show();
  struct Case {
    std::string chosen;
    std::string shown;    // in the field and under "SnapOutPutDir" afterwards
    std::string message;  // empty: none
  };
  // The warning is compared character for character, odd spacing included.
  const std::string denied = "You login as " + TGlobalObject::LoginName() + " .You don't have permission to write to directory:";
  const Case cases[] = {
      {writable, writable, ""},
      {"", writable, ""},
      {"/ab", writable, "The path /ab is not a valid directory."},
      {"/proc", fallback_, denied + "/proc"},  // exists, takes no files
      {writable, writable, ""},
      {root_ + "/gone", fallback_, denied + root_ + "/gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    messages_.shown.clear();
    chosen_ = c.chosen;
    Press("btnBrows");
    EXPECT_EQ(Folder().toStdString(), c.shown);
    EXPECT_EQ(Stored("SnapOutPutDir"), c.shown);
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.shown.empty());
    } else {
      ASSERT_EQ(messages_.shown.size(), 1u);
      EXPECT_EQ(messages_.shown[0].caption, "Warning");
      EXPECT_EQ(messages_.shown[0].text, c.message);
    }
  }
  // The folder stored by Browse stays stored after Cancel.
  chosen_ = writable;
  Press("btnBrows");
  Press("btnCancel");
  EXPECT_EQ(Stored("SnapOutPutDir"), writable) << "a browsed folder stays stored after Cancel";

  Show();
  // Default changes only the field; Open still opens the stored folder, so both presses open the
  // writable folder.
  Press("btnOpen");
  Press("btnDefault");
  Press("btnOpen");
  ASSERT_EQ(opened_.size(), 2u);
  for (const QUrl& url : opened_)
    EXPECT_EQ(url.toLocalFile().toStdString(), writable) << "Open shows the stored folder, not the one Default offers";
}

TEST(DirectoryChooserTest, OkAnswersTheSelectedFolderCancelAndCloseNothing) {
  test::ScriptedMessages messages;
  TfmDirectory chooser(messages, nullptr);
  const std::string folder = test::ScratchDir("DirectoryChooserTest");
  fs::create_directories(folder + "/inner");

  // Each time the chooser is up, `act` answers it.
  std::function<void()> act;
  // The zero-delay timer runs once Choose is processing events with the chooser up. It answers the
  // chooser, then closes it if it is still open, so that Choose returns.
  const auto choose = [&](const std::string& start) {
    QTimer::singleShot(0, &chooser, [&] {
      act();
      if (chooser.isVisible()) chooser.close();  // a chooser left open is closed by its window button
    });
    return chooser.Choose(start);
  };
  auto* ok = chooser.findChild<QPushButton*>("btnOk");
  auto* cancel = chooser.findChild<QPushButton*>("btnCancel");

  act = [&] { ok->click(); };
  EXPECT_EQ(choose(folder), folder) << "the start folder is selected";
  EXPECT_EQ(chooser.windowTitle(), "Browse");
  act = [&] {
    ASSERT_TRUE(chooser.SelectFolder(folder + "/inner"));
    ok->click();
  };
  EXPECT_EQ(choose(folder), folder + "/inner");
  act = [&] { cancel->click(); };
  EXPECT_EQ(choose(folder), "");
  act = [&] { ok->click(); };
  // A start folder that does not exist leaves the root folder selected, and Ok answers "/".
  EXPECT_EQ(choose(folder + "/missing"), "/") << "a missing start selects the root folder";
  act = [] {};
  EXPECT_EQ(choose(folder), "") << "closing the window is no choice";
  // None of the chooser's answers, including the missing start folder, shows a message.
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace kx
