// The progress window driving real runs of test disc titles offscreen: what
// it shows while tasks run, the after-conversion actions, Cancel and Pause,
// and the run-end report of what became of each title.
#include "conversion/ui/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/application_title.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "app/title_job.h"
#include "controls/picture_button.h"
#include "conversion/conversion_start.h"
#include "conversion/ui/power_off.h"
#include "conversion/ui/picture_box.h"
#include "conversion/ui/run_report_window.h"
#include "dvd/dvd_plug_in.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "support/app_environment.h"
#include "support/decoded_media.h"
#include "support/picture_file.h"
#include "support/private_system_bus.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<QApplication>);
// Runs ask logind to keep the machine awake and may power it off: here they
// ask a stand-in.
const auto* const kSystemBus = ::testing::AddGlobalTestEnvironment(new test::PrivateSystemBus);

// Width and height of a picture file as FFmpeg reads it; empty when it cannot.
QSize PictureSize(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return {};
  QSize size;
  if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams > 0)
    size = QSize(ctx->streams[0]->codecpar->width, ctx->streams[0]->codecpar->height);
  avformat_close_input(&ctx);
  return size;
}

// The title list as the window sees it; the folder action is recorded.
class RecordingHost : public ConversionHost {
 public:
  std::string RowCaption(int row) const override { return captions[row]; }
  void SetProgressCell(int row, const std::string& text) override {
    cells[row] = text;
    if (onCell) onCell();
  }
  int TickedRowCount() const override { return static_cast<int>(captions.size()); }
  void OpenOutputFolder() override { cellsAtOpen.push_back(cells); }
  std::string SettingsIni() const override { return settingsIni; }

  std::vector<std::string> captions;
  std::vector<std::string> cells;
  std::vector<std::vector<std::string>> cellsAtOpen;  // one entry per opening
  std::string settingsIni;
  std::function<void()> onCell;  // after every cell change
};

// Ticked rows of three_titles registered as tasks of `encoder`.
class ProgressRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ini_ = {dir_ + "/config/" + kFormatIniFile, dir_ + "/config/" + kSettingsIniFile};
    InstallProfileFiles(ini_.format, ini_.settings);
    WriteString(ini_.settings, kSettingsSection, "OutPutDir", dir_ + "/out");
    // One title at a time, whatever the machine's cores, unless a test says otherwise.
    StoreParallelTitles(ini_.settings, 1);
    ASSERT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV"));
    ASSERT_GE(DVDPlugIn::EnumTitles(drive_), 3);
    encoder_.SetProgressInterval(100);
  }

  // Another disc for the test.
  void UseDisc(const std::string& drive) {
    drive_ = drive;
    ASSERT_GE(DVDPlugIn::EnumTitles(drive_), 1);
  }

  // One row per title index, each converting `trimUs` (0: the whole title).
  StartedConversion Start(const std::vector<int>& titles, std::int64_t trimUs) {
    records_.clear();
    for (int index : titles) {
      TDVDTitleInfo info;
      EXPECT_TRUE(DVDPlugIn::GetTitleInfo(index, info));
      records_.push_back(NewTitleJob(index, info));
      records_.back().TrimLength = trimUs;
    }
    std::vector<TitleRowRef> rows;
    for (size_t i = 0; i < titles.size(); ++i) {
      host_.captions.push_back("DVD Title " + std::to_string(titles[i] + 1));
      rows.push_back({host_.captions.back(), true, &records_[i]});
    }
    host_.cells.assign(titles.size(), "");
    StartedConversion started = StartConversion(rows, drive_, ini_, encoder_, boxes_);
    EXPECT_TRUE(started.Ready);
    return started;
  }

  // Runs with `watch` called every few milliseconds while the window is up.
  void Run(StartedConversion& started, std::function<void()> watch) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (window_.isVisible()) watch();
    });
    poll.start();
    window_.Run(encoder_, host_, started, boxes_);
  }
  // Runs with `look` called every few milliseconds and also at every change of
  // a row's progress cell, from inside the progress event (a short task can
  // start and end between two polls); so it only looks, as a handler of that
  // event must not wait for the run.
  void RunLooking(StartedConversion& started, const std::function<void()>& look) {
    host_.onCell = [&] {
      if (window_.isVisible()) look();
    };
    Run(started, look);
    host_.onCell = nullptr;
  }

  template <class T>
  T* Control(const char* name) {
    T* control = window_.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QString Label(const char* name) { return Control<QLabel>(name)->text(); }

  // Shows the report of the last run; once it is up, `look` sees its rows
  // (title, result, details) and `act` ends it. Answers how it ended (-1:
  // `act` left it open, then it is rejected).
  int Report(const std::function<void(QDialog&, const std::vector<QStringList>&)>& look,
             const std::function<void(QDialog&)>& act) {
    int result = -1;
    QTimer::singleShot(0, [&] {
      auto* report = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(report, nullptr);
      QObject::connect(report, &QDialog::finished, [&result](int how) { result = how; });
      std::vector<QStringList> rows;
      auto* list = report->findChild<QTreeWidget*>("lvReport");
      for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
      }
      look(*report, rows);
      act(*report);
      if (report->isVisible()) {
        QObject::disconnect(report, &QDialog::finished, nullptr, nullptr);
        report->reject();
      }
    });
    ShowRunReport(window_.Outcomes(), host_, boxes_, nullptr);
    return result;
  }
  // The rows of the last run's report, closed with Enter.
  std::vector<QStringList> ReportRows() {
    std::vector<QStringList> shown;
    Report([&](QDialog&, const std::vector<QStringList>& rows) { shown = rows; },
           [](QDialog& report) { QTest::keyClick(&report, Qt::Key_Return); });
    return shown;
  }
  QColor CentreOfPreview() {
    const QImage& canvas = Control<TPictureBox>("imgPreview")->Canvas();
    return canvas.pixelColor(canvas.width() / 2, canvas.height() / 2);
  }

  std::string dir_;
  std::string drive_ = test::DiscFolder("three_titles");
  ProfileIniFiles ini_;
  TFFEncoder encoder_;
  std::vector<TlvFilesRecord> records_;
  RecordingHost host_;
  test::ScriptedMessages boxes_;
  TfrmProgress window_;
};

TEST_F(ProgressRunTest, FollowsEveryTaskThenOpensTheFolderOnce) {
  const std::string poweredOff = dir_ + "/powered_off";
  setenv(kShutdownCommandVariable, ("touch \"" + poweredOff + "\"").c_str(), 1);
  Control<QCheckBox>("ckShutDown")->setChecked(true);
  Control<QCheckBox>("ckOpen")->setChecked(false);  // ticked again when the window opens
  StartedConversion started = Start({0, 1, 2}, 2'000'000);

  std::set<QString> numbers, lengths, speeds, titleLeft, runLeft;
  bool blueBeforeFirstPicture = true;
  RunLooking(started, [&] {
    numbers.insert(Label("lblProgress"));
    lengths.insert(Label("lblLength"));
    speeds.insert(Label("lblSpeed"));
    titleLeft.insert(Label("lblTimeLeft"));
    runLeft.insert(Label("lblRunTimeLeft"));
    if (window_.PreviewPicture().Width == 0) blueBeforeFirstPicture &= CentreOfPreview() == kSkyBlue;
  });
  unsetenv(kShutdownCommandVariable);

  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(encoder_.TasksCount(), 0);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(host_.cells, (std::vector<std::string>{"100%", "100%", "100%"}));
  // Once, after the third task's end.
  ASSERT_EQ(host_.cellsAtOpen.size(), 1u);
  EXPECT_EQ(host_.cellsAtOpen[0], host_.cells);
  EXPECT_TRUE(numbers.count("[2/3]")) << numbers.size();
  EXPECT_TRUE(numbers.count("[3/3]"));
  EXPECT_TRUE(lengths.count("2 Second"));
  // Speed and time left, of the title and of the whole run, as a clock shows them.
  const auto anyMatches = [](const std::set<QString>& shown, const char* pattern) {
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return std::any_of(shown.begin(), shown.end(), [&](const QString& text) { return expression.match(text).hasMatch(); });
  };
  EXPECT_TRUE(anyMatches(speeds, "\\d+ fps"));
  EXPECT_TRUE(anyMatches(titleLeft, "0:00:\\d\\d"));
  EXPECT_TRUE(anyMatches(runLeft, "0:\\d\\d:\\d\\d"));
  EXPECT_TRUE(blueBeforeFirstPicture);
  EXPECT_NE(CentreOfPreview(), kSkyBlue);  // the last picture stays
  EXPECT_EQ(Control<QProgressBar>("progbarFile")->value(), 100);
  for (const std::string& file : started.OutputFiles) {
    const test::DecodedMedia media = test::DecodeFile(file, 10);
    ASSERT_FALSE(media.frames.empty()) << file;
    EXPECT_NEAR(media.frames.back().seconds, 2.0, 0.2) << file;
  }
  for (int i = 0; i < 100 && !fs::exists(poweredOff); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(poweredOff));
}

// Two titles at once: the window names both while they run, every row
// reaches 100 %, and the folder opens once, after the run.
TEST_F(ProgressRunTest, TwoTitlesAtOnceAreNamedTogether) {
  if (MaxParallelTitles() < 2) GTEST_SKIP() << "one core";
  StoreParallelTitles(ini_.settings, 2);
  StartedConversion started = Start({0, 1, 2}, 2'000'000);
  ASSERT_EQ(started.TitlesAtOnce, 2);
  std::set<QString> numbers, outputs;
  RunLooking(started, [&] {
    numbers.insert(Label("lblProgress"));
    outputs.insert(Label("lblOutput"));
  });
  EXPECT_TRUE(numbers.count("[1/3] [2/3]")) << numbers.size();
  EXPECT_TRUE(outputs.count("DVD Title 1, DVD Title 2"));
  EXPECT_EQ(numbers.count("[1/3] [2/3] [3/3]"), 0u);
  EXPECT_EQ(host_.cells, (std::vector<std::string>{"100%", "100%", "100%"}));
  ASSERT_EQ(host_.cellsAtOpen.size(), 1u);
  EXPECT_EQ(host_.cellsAtOpen[0], host_.cells);
  EXPECT_TRUE(boxes_.shown.empty());
  for (size_t task = 0; task < started.OutputFiles.size(); ++task) {
    const test::DecodedMedia media = test::DecodeFile(started.OutputFiles[task], 10);
    ASSERT_FALSE(media.frames.empty()) << task;
    EXPECT_EQ(media.frames.front().mark, (test::FrameMark{static_cast<int>(task) + 1, 0})) << task;
  }
}

TEST_F(ProgressRunTest, CancelDuringTheSecondTaskEndsTheRun) {
  // The 20-second title second, so it is still running when Cancel comes.
  StartedConversion started = Start({1, 0, 2}, 0);
  bool cancelled = false;
  Run(started, [&] {
    if (!cancelled && Label("lblProgress") == "[2/3]") {
      cancelled = true;
      Control<QPushButton>("btnCancel")->click();
    }
  });
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(encoder_.TasksCount(), 0);
  EXPECT_TRUE(host_.cellsAtOpen.empty());
  EXPECT_EQ(host_.cells[0], "100%");
  EXPECT_EQ(host_.cells[1], "Cancelled");  // not the share it had reached
  EXPECT_EQ(host_.cells[2], "Cancelled");  // never started: cancelled with the run
  EXPECT_TRUE(boxes_.shown.empty());  // stopped, not failed
}

// Cancel returns at once and the window goes on painting while the stopped
// task finishes: here the task cannot finish until the window has painted
// once after the Cancel (its frame hook waits for that, and gives up after
// a while so that a window that does not paint fails instead of hanging).
TEST_F(ProgressRunTest, CancelKeepsTheWindowPaintingWhileTheTaskFinishes) {
  StartedConversion started;
  std::mutex mutex;
  std::condition_variable painted;
  bool cancelled = false, paintedAfterCancel = false, hookGaveUp = false;
  struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) onPaint();
      return false;
    }
  } watch;
  watch.onPaint = [&] {
    std::lock_guard lock(mutex);
    if (!cancelled) return;
    paintedAfterCancel = true;
    painted.notify_all();
  };
  encoder_.SetOnCustomHook([&](TFFEncoder*, PHookInfo) {
    std::unique_lock lock(mutex);
    if (cancelled && !painted.wait_for(lock, std::chrono::seconds(20), [&] { return paintedAfterCancel; }))
      hookGaveUp = true;
  });
  records_.clear();
  {
    TDVDTitleInfo info;
    ASSERT_TRUE(DVDPlugIn::GetTitleInfo(1, info));
    records_.push_back(NewTitleJob(1, info));
    records_.back().Brightness = kNeutralBrightness + 40;  // so that every picture goes through the hook
    host_.captions.push_back("DVD Title 2");
    host_.cells.assign(1, "");
    const std::vector<TitleRowRef> rows = {{host_.captions.back(), true, &records_[0]}};
    started = StartConversion(rows, drive_, ini_, encoder_, boxes_);
    ASSERT_TRUE(started.Ready);
  }
  Control<QPushButton>("btnCancel")->installEventFilter(&watch);
  bool stillShownAfterClick = false;
  Run(started, [&] {
    if (cancelled || Label("lblProgress") != "[1/1]") return;
    {
      std::lock_guard lock(mutex);
      cancelled = true;
    }
    Control<QPushButton>("btnCancel")->click();
    stillShownAfterClick = window_.isVisible() && !Control<QPushButton>("btnCancel")->isEnabled();
  });
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(stillShownAfterClick) << "Cancel waits for the task to finish";
  EXPECT_TRUE(paintedAfterCancel);
  EXPECT_FALSE(hookGaveUp) << "the window did not paint while the task finished";
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(host_.cells[0], "Cancelled");
  encoder_.SetOnCustomHook({});
}

TEST_F(ProgressRunTest, PauseThenCancelEnds) {
  StartedConversion started = Start({0}, 0);
  bool paused = false, resumable = false;
  Run(started, [&] {
    if (!paused && Label("lblProgress") == "[1/1]") {
      paused = true;
      Control<QPushButton>("btnPause")->click();
      resumable = Control<QPushButton>("btnResume")->isEnabled() && !Control<QPushButton>("btnPause")->isEnabled();
      QTimer::singleShot(300, &window_, [this] { Control<QPushButton>("btnCancel")->click(); });
    }
  });
  EXPECT_TRUE(paused);
  EXPECT_TRUE(resumable);
  EXPECT_EQ(encoder_.TasksCount(), 0);
  EXPECT_EQ(host_.cells[0], "Cancelled");
}

// The snapshot button saves the latest preview picture at the output's size
// and the preview box as shown, at 372 x 210; before the first picture it does nothing.
TEST_F(ProgressRunTest, SnapshotSavesThePreviewPictureAndTheBox) {
  const std::string snaps = dir_ + "/snaps";
  host_.settingsIni = ini_.settings;
  WriteString(ini_.settings, kSettingsSection, "SnapOutPutDir", snaps);
  StartedConversion started = Start({0}, 0);
  bool pressedEarly = false, snapped = false;
  QImage shown;  // the box when the button was pressed
  Run(started, [&] {
    if (!pressedEarly) {
      pressedEarly = true;
      if (window_.PreviewPicture().Width == 0) {
        Control<TPictureButton>("imgbtnSnap")->click();
        EXPECT_FALSE(fs::exists(snaps + "/Snapshot_full.bmp"));
      }
    }
    const QImage& canvas = Control<TPictureBox>("imgPreview")->Canvas();
    const bool painted = !canvas.isNull() && canvas.pixelColor(canvas.width() / 2, canvas.height() / 2) != kSkyBlue;
    if (!snapped && window_.PreviewPicture().Width > 0 && painted) {
      snapped = true;
      shown = canvas.copy();
      Control<TPictureButton>("imgbtnSnap")->click();
      Control<QPushButton>("btnCancel")->click();
    }
  });
  ASSERT_TRUE(snapped);
  EXPECT_EQ(PictureSize(snaps + "/Snapshot_full.bmp"), QSize(window_.PreviewPicture().Width, window_.PreviewPicture().Height));
  EXPECT_EQ(PictureSize(snaps + "/Snapshot_full.jpg"), QSize(window_.PreviewPicture().Width, window_.PreviewPicture().Height));
  EXPECT_EQ(PictureSize(snaps + "/Snapshot_small.bmp"), QSize(372, 210));
  EXPECT_EQ(PictureSize(snaps + "/Snapshot_small.jpg"), QSize(372, 210));
  // The box as it was shown, margins and picture in their places: each
  // second of the disc is one flat colour.
  const test::RgbPicture small = test::ReadPictureFile(snaps + "/Snapshot_small.bmp");
  for (const double fx : {0.02, 0.5, 0.98})
    for (const double fy : {0.02, 0.5, 0.98}) {
      SCOPED_TRACE(std::to_string(fx) + ", " + std::to_string(fy));
      const QColor expected = shown.pixelColor(int(fx * shown.width()), int(fy * shown.height()));
      const std::uint8_t* pixel = small.Pixel(int(fx * small.width), int(fy * small.height));
      EXPECT_NEAR(pixel[0], expected.red(), 8);
      EXPECT_NEAR(pixel[1], expected.green(), 8);
      EXPECT_NEAR(pixel[2], expected.blue(), 8);
    }
}

TEST_F(ProgressRunTest, FailedTasksAreReportedWithTheReason) {
  // A frame rate MPEG-1 does not have: the task fails when its encoder is opened.
  StoreCurrentProfile(ini_.settings, ProfileName(100), 100);
  WriteString(ini_.settings, FormatSection(100), "paraFrameRate", "7");
  StartedConversion started = Start({1, 2}, 1'000'000);
  Run(started, [] {});
  EXPECT_TRUE(boxes_.shown.empty());  // the report tells it
  EXPECT_TRUE(host_.cellsAtOpen.empty());
  const std::vector<QStringList> rows = ReportRows();
  ASSERT_EQ(rows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i][0], QString("DVD Title %1").arg(i + 2));
    EXPECT_EQ(rows[i][1], "Failed");
    EXPECT_EQ(rows[i][2].toStdString(), window_.Outcomes()[i].Error);
    EXPECT_FALSE(rows[i][2].isEmpty());
  }
}

// A title whose image ends half-way: the report names what came out and the
// sectors that could not be read, not a success.
TEST_F(ProgressRunTest, DamagedTitleIsReportedWithWhatCameOut) {
  UseDisc(test::DiscImage("truncated"));
  StartedConversion started = Start({0}, 0);
  Run(started, [] {});
  ASSERT_EQ(window_.Outcomes().size(), 1u);
  const TaskOutcome& outcome = window_.Outcomes()[0];
  EXPECT_EQ(outcome.Result, TaskOutcome::Verdict::Damaged);
  EXPECT_NEAR(outcome.AskedUs, 10e6, 0.1e6);
  EXPECT_LT(outcome.GotUs, 8'000'000);
  EXPECT_GT(outcome.BadSectors, 0);
  EXPECT_TRUE(boxes_.shown.empty());
  const std::vector<QStringList> rows = ReportRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Converted with damage");
  const std::string details = rows[0][2].toStdString();
  EXPECT_EQ(details.rfind("DVD Title 1_(new).mp4: ", 0), 0u) << details;
  EXPECT_NE(details.find(" of 10.0 s came out, " + std::to_string(outcome.BadSectors) + " sectors of the disc could not be read"),
            std::string::npos)
      << details;
  EXPECT_TRUE(fs::exists(outcome.File));  // what came out is kept
}

// Cancel during the second of three titles: the report lists the first as
// converted, the second as cancelled with its file kept under a name that
// says so (or removed, as the check box says; the choice is stored), the
// third as cancelled before it began. Enter and Escape both close it.
struct CancelledCase {
  const char* name;
  bool remove;  // the check box ticked in the report
  Qt::Key key;
};

void PrintTo(const CancelledCase& c, std::ostream* out) { *out << c.name; }

class CancelledReportTest : public ProgressRunTest, public ::testing::WithParamInterface<CancelledCase> {};

TEST_P(CancelledReportTest, KeepsOrRemovesTheCancelledFile) {
  const CancelledCase& c = GetParam();
  host_.settingsIni = ini_.settings;
  StartedConversion started = Start({1, 0, 2}, 0);
  const std::string stopped = started.OutputFiles[1];  // the name it was to have
  bool cancelled = false;
  Run(started, [&] {
    // Once two seconds of the second title are out.
    if (!cancelled && Label("lblProgress") == "[2/3]" && Label("lblTime").split(' ')[0].toInt() >= 2) {
      cancelled = true;
      Control<QPushButton>("btnCancel")->click();
    }
  });
  ASSERT_TRUE(cancelled);
  const std::string kept = stopped.substr(0, stopped.size() - 4) + "_cancelled.mp4";
  ASSERT_EQ(stopped.substr(stopped.size() - 4), ".mp4");

  std::vector<QStringList> shown;
  QString cancelledWhenTicked;
  const int result = Report(
      [&](QDialog& report, const std::vector<QStringList>& rows) {
        shown = rows;
        // The file is kept under its new name while the report is open.
        EXPECT_FALSE(fs::exists(stopped));
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_EQ(report.findChild<QLabel*>("lblSummary")->text(), "3 titles: 1 converted, 2 cancelled.");
        auto* box = report.findChild<QCheckBox*>("ckRemoveCancelled");
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
        if (c.remove) box->click();
        cancelledWhenTicked = report.findChild<QTreeWidget*>("lvReport")->topLevelItem(1)->text(2);
        report.findChild<QPushButton*>("btnOpenFolder")->click();
      },
      [&](QDialog& report) {
        // From wherever the focus is: here "Open folder", the button just used.
        report.findChild<QPushButton*>("btnOpenFolder")->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &report, c.key);
      });
  EXPECT_NE(result, -1);
  EXPECT_EQ(host_.cellsAtOpen.size(), 1u);  // "Open folder" only, not the Enter key

  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (QStringList{"DVD Title 2", "Converted", shown[0][2]}));
  EXPECT_TRUE(shown[0][2].startsWith("DVD Title 2_(new).mp4, 8.0 s, ")) << shown[0][2].toStdString();
  EXPECT_EQ(shown[1][0], "DVD Title 1");
  EXPECT_EQ(shown[1][1], "Cancelled");
  EXPECT_TRUE(shown[1][2].endsWith(" s kept as DVD Title 1_(new)_cancelled.mp4")) << shown[1][2].toStdString();
  EXPECT_EQ(shown[2], (QStringList{"DVD Title 3", "Cancelled", "nothing was kept"}));
  if (c.remove) {
    EXPECT_EQ(cancelledWhenTicked, "DVD Title 1_(new)_cancelled.mp4 is removed when this report closes");
  }

  EXPECT_EQ(ReadBool(ini_.settings, kSettingsSection, kRemoveCancelledKey, false), c.remove);
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_FALSE(fs::exists(started.OutputFiles[2]));
  EXPECT_EQ(fs::exists(kept), !c.remove);
  if (!c.remove) {
    // What was kept plays from the title's first picture to about where it stopped.
    const test::DecodedMedia media = test::DecodeFile(kept, 60);
    ASSERT_FALSE(media.frames.empty());
    EXPECT_EQ(media.frames.front().mark, (test::FrameMark{1, 0}));
    EXPECT_GE(media.frames.back().seconds, 1.5);
    EXPECT_NEAR(window_.Outcomes()[1].GotUs / 1e6, media.frames.back().seconds, 0.5);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, CancelledReportTest,
                         ::testing::Values(CancelledCase{"KeptEnter", false, Qt::Key_Return},
                                           CancelledCase{"RemovedEscape", true, Qt::Key_Escape}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the stand-in logind saw from this run's lock on: an earlier run's
// release may still come in after the record was cleared.
std::vector<std::string> FromTheLock(std::vector<std::string> record) {
  const auto lock = std::find(record.begin(), record.end(), "Inhibit sleep:idle|Kestrix DVD to ZUNE Converter|Converting DVD titles|block");
  return {lock, record.end()};
}

TEST_F(ProgressRunTest, KeepsTheComputerAwakeWhileItRuns) {
  test::PrivateSystemBus::ClearRecord();
  SetApplicationTitle("Kestrix DVD to ZUNE Converter");
  StartedConversion started = Start({0}, 1'000'000);
  std::vector<std::string> whileRunning;
  Run(started, [&] { whileRunning = FromTheLock(test::PrivateSystemBus::Record()); });
  ASSERT_EQ(whileRunning.size(), 1u);
  // The lock goes with the run.
  std::vector<std::string> after;
  for (int tries = 0; tries < 100 && after.size() < 2; ++tries) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    after = FromTheLock(test::PrivateSystemBus::Record());
  }
  EXPECT_EQ(after, (std::vector<std::string>{whileRunning.front(), "Released"}));
}

// Power-off after the run through logind; where logind is missing, systemctl
// (a recording one here); a refusal is told.
struct PowerOffCase {
  const char* name;
  bool refuse;
  bool withoutLogind;
  std::vector<std::string> asked;
  bool told;
};

class PowerOffTest : public ProgressRunTest, public ::testing::WithParamInterface<PowerOffCase> {};

TEST_P(PowerOffTest, AfterTheLastTitle) {
  const PowerOffCase& c = GetParam();
  ASSERT_EQ(std::getenv(kShutdownCommandVariable), nullptr);
  test::PrivateSystemBus::Control("RefusePowerOff", c.refuse ? "boolean:true" : "boolean:false");
  if (c.withoutLogind) test::PrivateSystemBus::Control("LeaveLogind");
  test::PrivateSystemBus::ClearRecord();
  Control<QCheckBox>("ckShutDown")->setChecked(true);
  Control<QCheckBox>("ckOpen")->setChecked(false);
  StartedConversion started = Start({0}, 1'000'000);
  Run(started, [] {});

  // systemctl is started, not waited for.
  std::vector<std::string> asked;
  for (int tries = 0; tries < 100 && asked.size() < c.asked.size(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    asked.clear();
    for (const std::string& line : test::PrivateSystemBus::Record())
      if (!line.starts_with("Inhibit") && line != "Released") asked.push_back(line);
  }
  EXPECT_EQ(asked, c.asked);
  ASSERT_EQ(boxes_.shown.size(), c.told ? 1u : 0u);
  if (c.told) EXPECT_EQ(boxes_.shown[0].text, "The computer cannot be shut down: Permission denied");
}

// Leaving logind is for good, so that case comes last.
INSTANTIATE_TEST_SUITE_P(Logind, PowerOffTest,
                         ::testing::Values(PowerOffCase{"Agrees", false, false, {"PowerOff false"}, false},
                                           PowerOffCase{"Refuses", true, false, {"PowerOff false"}, true},
                                           PowerOffCase{"IsMissing", false, true, {"systemctl poweroff"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
