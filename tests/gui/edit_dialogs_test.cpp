// The trim and crop dialogs offscreen on the sample disc's first title
// (30 s, 720 × 576): what Ok stores in the job record, that Cancel stores
// nothing, the range and margin controls kept in step with each other, and
// the right-hand crop picture following a colour adjustment. The main
// window's Edit menu opens both for the selected row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/disc_opening.h"
#include "app/settings_store.h"
#include "app/title_job.h"
#include "app/title_row_texts.h"
#include "app/ui/application.h"
#include "window/main_window.h"
#include "window/title_list.h"
#include "controls/rect_tracker.h"
#include "dvd/dvd_plug_in.h"
#include "controls/track_bar2.h"
#include "conversion/auto_crop.h"
#include "edit/crop_dialog.h"
#include "edit/dialog_transport.h"
#include "edit/trim_dialog.h"
#include "edit/trim_range.h"
#include "edit/trim_range_bar.h"
#include "preview/video_surface_widget.h"
#include "support/frame_marks.h"
#include "support/app_environment.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {


const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new test::AppEnvironment<TApplication>);
TApplication& App() { return test::AppEnvironment<TApplication>::Instance(); }

class EditDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::ScratchHomeAndConfig();
    App().SetMessageBoxes(&messages_);
    settings_ = root_ + "/config/settings.ini";
  }
  void TearDown() override { App().SetMessageBoxes(nullptr); }

  template <class T>
  static T* Find(QWidget* parent, const char* name) {
    T* control = parent->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // A left-button drag as the mouse does it, in `widget`'s coordinates.
  static void Drag(QWidget* widget, QPoint from, QPoint to) {
    const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  // Runs `act` on the next modal dialog once its event loop runs.
  static void WhenModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        poll->deleteLater();
        poll->stop();
        act(dialog);
      }
    });
    poll->start(20);
  }
  static void Type(QLineEdit* field, const char* text) {
    field->setText(text);
    emit field->editingFinished();
  }
  // The record the title list makes for title `position` of test disc `disc`.
  TlvFilesRecord ListedTitle(const char* disc, int position) {
    if (!DVDPlugIn::IsDVDLibLoaded()) DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder());
    const std::vector<DiscTitle> titles = ReadDiscTitles(test::DiscImage(disc), messages_);
    if (static_cast<int>(titles.size()) <= position) {
      ADD_FAILURE() << disc << " has no title " << position + 1;
      return {};
    }
    return NewTitleJob(titles[position].TitleIndex, titles[position].Info);
  }

  std::string root_;
  std::string settings_;
  test::ScriptedMessages messages_;
};

class TrimDialogTest : public EditDialogsTest {
 protected:
  // `length`: how long the record's chosen chapters play.
  void Open(TlvFilesRecord& rec, const char* disc = "sample", const char* length = "0:00:30") {
    dialog_ = std::make_unique<TfrmTrim>(messages_, settings_, nullptr);
    dialog_->LoadTitle(rec, test::DiscImage(disc));
    dialog_->show();
    ASSERT_EQ(Find<QLabel>(dialog_.get(), "lblPTS")->text(), length);
  }
  void TearDown() override {
    dialog_.reset();
    EditDialogsTest::TearDown();
  }
  QLineEdit* Start() { return Find<QLineEdit>(dialog_.get(), "edtStart"); }
  QLineEdit* End() { return Find<QLineEdit>(dialog_.get(), "edtTrimLength"); }
  TTrimRangeBar* Range() { return Find<TTrimRangeBar>(dialog_.get(), "trcPosition"); }
  // Where the pointer holds a marker (its picture's middle), in the bar's pixels.
  QPoint OverStart() { return QPoint(Range()->Markers().LeftMarkX() + 6, 11); }
  QPoint OverEnd() { return QPoint(Range()->Markers().RightMarkX() + 6, 11); }
  // The bar's x for second `sec` of a title of `titleSec`.
  int XOf(int sec, int titleSec) { return Range()->Markers().MarkSpan() * sec / titleSec + 6; }
  void Click(const char* button) { Find<QPushButton>(dialog_.get(), button)->click(); }

  std::unique_ptr<TfrmTrim> dialog_;
};

TEST_F(TrimDialogTest, StoredRangeIsShownAgainAndOkStoresTheNewOne) {
  struct Case {
    std::int64_t storedStart, storedLength;
    const char* shownStart;
    const char* shownEnd;
    const char* typedStart;
    const char* typedEnd;
    std::int64_t trimStart, trimLength, lengthSec;
  };
  const Case cases[] = {
      {0, 0, "0:00:00", "0:00:30", "0:00:05", "0:00:20", 5000000, 15000000, 15},
      {5000000, 10000000, "0:00:05", "0:00:15", "0:00:00", "0:00:30", 0, 0, 30},  // back to the whole title
      {12000000, 0, "0:00:12", "0:00:30", "0:00:10", "0:00:30", 10000000, 20000000, 20},
  };
  for (const Case& c : cases) {
    TlvFilesRecord rec = ListedTitle("sample", 0);
    rec.TrimStart = c.storedStart;
    rec.TrimLength = c.storedLength;
    Open(rec);
    EXPECT_EQ(Start()->text(), c.shownStart);
    EXPECT_EQ(End()->text(), c.shownEnd);
    EXPECT_EQ(Range()->Markers().RangeStartSec() * 1000000, c.storedStart);
    Type(Start(), c.typedStart);
    Type(End(), c.typedEnd);
    EXPECT_EQ(Range()->Markers().RangeEndSec(), HMSToSeconds(c.typedEnd));
    Click("btnOk");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(rec.TrimStart, c.trimStart) << c.typedStart;
    EXPECT_EQ(rec.TrimLength, c.trimLength) << c.typedEnd;
    EXPECT_EQ(dialog_->StoredLengthSec(), c.lengthSec);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(TrimDialogTest, DraggingTheEndMarkerMovesTheEndFieldCancelStoresNothing) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  Open(rec);
  TTrimRangeBar* range = Range();
  Drag(range, OverEnd(), QPoint(range->width() / 2, 11));
  const std::int64_t end = range->Markers().RangeEndSec();
  EXPECT_GE(end, 14);
  EXPECT_LE(end, 16);
  EXPECT_EQ(End()->text().toStdString(), DurationText(end));
  EXPECT_EQ(Start()->text(), "0:00:00");
  EXPECT_EQ(Find<TTrackBar2>(dialog_.get(), "trcPreview")->PositionL(), end) << "the preview goes to the marker";

  Click("btnCancel");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(rec.TrimStart, 0);
  EXPECT_EQ(rec.TrimLength, 0);
}

// A drag stops the marker two seconds from the other one; a click still
// narrows the range, and a range narrower than two seconds can be dragged
// wide again. Ok stores what the fields show.
TEST_F(TrimDialogTest, DragsKeepTwoSecondsClicksMayNarrow) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  Open(rec);
  Type(Start(), "0:00:10");
  Type(End(), "0:00:20");
  TTrimRangeBar* range = Range();
  Drag(range, OverEnd(), QPoint(XOf(3, 30), 11));
  EXPECT_EQ(End()->text(), "0:00:12");
  Drag(range, OverStart(), QPoint(range->width() - 1, 11));
  EXPECT_EQ(Start()->text(), "0:00:10") << "the start cannot be dragged into the last two seconds";

  const QPoint at(XOf(11, 30), 11);
  QTest::mouseClick(range, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(End()->text(), "0:00:11");
  Drag(range, OverEnd(), QPoint(range->width() * 3 / 4, 11));
  const std::int64_t end = range->Markers().RangeEndSec();
  EXPECT_GE(end, 21);
  EXPECT_EQ(End()->text().toStdString(), DurationText(end));
  Click("btnOk");
  EXPECT_EQ(rec.TrimStart, 10000000);
  EXPECT_EQ(rec.TrimLength, (end - 10) * 1000000);
}

// What the bar shows: the kept range in orange between the start and end
// marker pictures, the rest of the time line dark.
TEST_F(TrimDialogTest, RangeBarShowsTheMarkersAndTheKeptRange) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  rec.TrimStart = 6000000;
  rec.TrimLength = 12000000;
  Open(rec);
  TTrimRangeBar* range = Range();
  const QImage bar = range->grab().toImage();
  const int left = range->Markers().LeftMarkX();
  const int right = range->Markers().RightMarkX();
  EXPECT_NEAR(left, XOf(6, 30) - 6, 1);
  EXPECT_NEAR(right, XOf(18, 30) - 6, 1);
  const int band = 10;
  EXPECT_EQ(bar.pixelColor((left + right) / 2 + 6, band), QColor(255, 153, 0));
  EXPECT_NE(bar.pixelColor(left / 2, band), QColor(255, 153, 0)) << "before the start";
  EXPECT_NE(bar.pixelColor((right + range->width()) / 2 + 6, band), QColor(255, 153, 0)) << "after the end";
  // Each marker picture stands where its marker is: its staff at its outer edge.
  const int top = (range->height() - range->StartPicture().height()) / 2;
  const QImage start = range->StartPicture();
  const QImage end = range->EndPicture();
  for (int y : {2, 8, 14}) {
    EXPECT_EQ(bar.pixelColor(left + 1, top + y), start.pixelColor(1, y)) << y;
    EXPECT_EQ(bar.pixelColor(right + 10, top + y), end.pixelColor(10, y)) << y;
  }
  EXPECT_NE(start.pixelColor(1, 14), bar.pixelColor(left + 6, top + 14)) << "the staff differs from the ground";
}

TEST_F(TrimDialogTest, EndBeforeStartIsRefused) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  rec.TrimStart = 3000000;
  rec.TrimLength = 4000000;
  Open(rec);
  Type(Start(), "0:00:20");
  Type(End(), "0:00:10");
  Click("btnOk");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "The trim end must be later than the trim start.");
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(rec.TrimStart, 3000000);
  EXPECT_EQ(rec.TrimLength, 4000000);
  // A text that is no time is put back.
  Type(End(), "0:00:1x");
  EXPECT_EQ(End()->text(), "0:00:10");
}

// Default marks the whole title, its start shown as "00:00:00"; Ok then
// stores no trim.
TEST_F(TrimDialogTest, DefaultMarksTheWholeTitle) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  rec.TrimStart = 4000000;
  rec.TrimLength = 9000000;
  Open(rec);
  Click("btnDefault");
  EXPECT_EQ(Start()->text(), "00:00:00");
  EXPECT_EQ(End()->text(), "0:00:30");
  EXPECT_EQ(Range()->Markers().LeftMarkX(), 0);
  EXPECT_EQ(Range()->Markers().RightMarkX(), Range()->Markers().MarkSpan());
  Click("btnOk");
  EXPECT_EQ(rec.TrimStart, 0);
  EXPECT_EQ(rec.TrimLength, 0);
  EXPECT_EQ(dialog_->StoredLengthSec(), 30);
}

// The kept dialog's player takes "mute" 1 and 0 as each title opens; any
// other value leaves it as it was.
TEST_F(TrimDialogTest, MuteFollowsOnlyOneOrZero) {
  TlvFilesRecord rec = ListedTitle("sample", 0);
  dialog_ = std::make_unique<TfrmTrim>(messages_, settings_, nullptr);
  struct Case {
    const char* stored;  // nullptr: no key
    bool muted;
  };
  for (const Case& c : {Case{"1", true}, Case{"2", true}, Case{"0", false}, Case{"yes", false}, Case{"1", true},
                        Case{nullptr, true}}) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    std::filesystem::remove(settings_);
    if (c.stored) WriteString(settings_, "settings", "mute", c.stored);
    dialog_->LoadTitle(rec, test::DiscImage("sample"));
    EXPECT_EQ(dialog_->Muted(), c.muted);
    dialog_->reject();
  }
}

// With chapters 2-3 of a 20 s title (5-15 s) the dialog shows those ten
// seconds, the time line the conversion cuts: the first picture is second 5
// of the title and a marked range counts from there.
TEST_F(TrimDialogTest, ChosenChaptersAreTheTimeLine) {
  TlvFilesRecord rec = ListedTitle("three_titles", 0);
  rec.ChapterFrom = 2;
  rec.ChapterTo = 3;
  Open(rec, "three_titles", "0:00:10");
  EXPECT_EQ(Start()->text(), "0:00:00");
  EXPECT_EQ(End()->text(), "0:00:10");
  EXPECT_EQ(Range()->Markers().RangeEndSec(), 10);
  EXPECT_EQ(Range()->Markers().RightMarkX(), Range()->Markers().MarkSpan());
  auto* picture = Find<VideoSurface>(dialog_.get(), "imgPreview");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->CurrentImage().isNull(); }, 10000));
  const QImage first = picture->CurrentImage();
  const QColor centre = first.pixelColor(first.width() / 2, first.height() / 2);
  const test::FrameMark mark = test::MarkOfRgb(centre.red(), centre.green(), centre.blue());
  EXPECT_GE(mark.second, 5) << centre.name().toStdString();
  EXPECT_LE(mark.second, 6) << centre.name().toStdString();

  Type(Start(), "0:00:02");
  Type(End(), "0:00:08");
  Click("btnOk");
  EXPECT_EQ(rec.TrimStart, 2000000);
  EXPECT_EQ(rec.TrimLength, 6000000);
  EXPECT_EQ(dialog_->StoredLengthSec(), 6);
}

class CropDialogTest : public EditDialogsTest {
 protected:
  void Open(TlvFilesRecord& rec) {
    rec.TitleInfo.AspectRatio = 3;  // the sample disc's titles are 16:9
    dialog_ = std::make_unique<TfrmCrop>(settings_, nullptr);
    dialog_->LoadTitle(rec, test::DiscImage("sample"));
    dialog_->show();
    // 720 × 576 shown 16:9 in the 420 × 303 pane: 420 × 236, inset 33 above and below.
    ASSERT_EQ(dialog_->View(), QRect(1, 34, 418, 235));
  }
  void TearDown() override {
    dialog_.reset();
    EditDialogsTest::TearDown();
  }
  QSpinBox* Box(const char* name) { return Find<QSpinBox>(dialog_.get(), name); }
  TRectTracker* Tracker() { return Find<TRectTracker>(dialog_.get(), "RectTracker"); }
  // The right-hand picture's centre, once a frame has been painted.
  QColor OutputCentre() {
    const QImage image = Find<QLabel>(dialog_.get(), "imgOutput")->pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  std::unique_ptr<TfrmCrop> dialog_;
};

TEST_F(CropDialogTest, MarginsAndTrackerFollowEachOtherOkStoresThem) {
  TlvFilesRecord rec;
  rec.ViewCropLeft = 30;
  Open(rec);
  EXPECT_EQ(Tracker()->geometry(), QRect(31, 34, 388, 235));

  Box("spedUp")->setValue(20);
  Box("spedRight")->setValue(6);
  EXPECT_EQ(Tracker()->geometry(), QRect(31, 54, 382, 215));
  // A margin that would leave less than the smallest side is cut back.
  Box("spedDown")->setValue(300);
  EXPECT_EQ(Box("spedDown")->value(), 0);

  // Moving the rectangle keeps its size; it stops at the picture's edges.
  const QPoint inside = Tracker()->rect().center();
  Drag(Tracker(), inside, inside + QPoint(-100, 10));
  EXPECT_EQ(Tracker()->geometry(), QRect(1, 54, 382, 215));
  EXPECT_EQ(Box("spedLeft")->value(), 0);
  EXPECT_EQ(Box("spedRight")->value(), 36);
  EXPECT_EQ(Box("spedUp")->value(), 20);
  EXPECT_EQ(Box("spedDown")->value(), 0);

  Box("spedtBrightness")->setValue(300);
  Box("spedtContrast")->setValue(-20);
  Find<TTrackBar2>(dialog_.get(), "trcExposure")->SetPositionL(40);
  EXPECT_EQ(Box("spedtExposure")->value(), 40);
  Find<QPushButton>(dialog_.get(), "btnOk")->click();
  EXPECT_EQ(rec.ViewCropTop, 20);
  EXPECT_EQ(rec.ViewCropLeft, 0);
  EXPECT_EQ(rec.ViewCropBottom, 0);
  EXPECT_EQ(rec.ViewCropRight, 36);
  // Each axis maps to source pixels on its own: 16:9 shows the 720 columns wider.
  EXPECT_EQ(rec.CropTop, 48);    // 20 × 576 / 235 = 49.0, made even
  EXPECT_EQ(rec.CropRight, 62);  // 36 × 720 / 418 = 62.0
  EXPECT_EQ(rec.CropLeft, 0);
  EXPECT_EQ(rec.CropBottom, 0);
  EXPECT_EQ(rec.Zoom, "full");
  EXPECT_EQ(rec.Brightness, 300);
  EXPECT_EQ(rec.Contrast, -20);
  EXPECT_EQ(rec.Saturation, kNeutralSaturation);
  EXPECT_EQ(rec.Exposure, 40);
}

// "Auto" shows the title's black bars as margins; Ok stores them in source
// pixels exactly as found, not as the coarser preview margins give them.
TEST_F(CropDialogTest, AutoFillsTheMarginsWithTheBlackBars) {
  TlvFilesRecord rec;
  rec.TitleInfo.AspectRatio = 3;
  const std::string disc = test::DiscImage("letterbox");
  const TitleBars expected = FindTitleBars(rec, disc);
  ASSERT_EQ(expected.problem, "");
  dialog_ = std::make_unique<TfrmCrop>(settings_, nullptr);
  dialog_->LoadTitle(rec, disc);
  dialog_->show();
  Find<QPushButton>(dialog_.get(), "btnCropAuto")->click();
  const BarMargins& bars = expected.bars;
  EXPECT_EQ(Find<QLabel>(dialog_.get(), "lblAutoCrop")->text(),
            QString("Black bars: left %1, top %2, right %3, bottom %4").arg(bars.left).arg(bars.top).arg(bars.right).arg(bars.bottom));
  // The preview margin covers its bar: 235 rows show 576, 418 columns show 720.
  EXPECT_EQ(Box("spedUp")->value(), static_cast<int>(std::ceil(bars.top * 235.0 / 576)));
  EXPECT_EQ(Box("spedLeft")->value(), static_cast<int>(std::ceil(bars.left * 418.0 / 720)));
  Find<QPushButton>(dialog_.get(), "btnOk")->click();
  EXPECT_EQ((BarMargins{rec.CropLeft, rec.CropTop, rec.CropRight, rec.CropBottom}), bars);
  EXPECT_EQ(rec.ViewCropTop, Box("spedUp")->value());

  // Opened again, the stored crop is shown as it was found.
  TfrmCrop again(settings_, nullptr);
  again.LoadTitle(rec, disc);
  Find<QPushButton>(&again, "btnOk")->click();
  EXPECT_EQ((BarMargins{rec.CropLeft, rec.CropTop, rec.CropRight, rec.CropBottom}), bars);
}

// The margin boxes step; typing is refused. A step that would leave the
// rectangle under 10 pixels across is refused, one back works.
TEST_F(CropDialogTest, MarginBoxesStepAndKeepTenPixels) {
  TlvFilesRecord rec;
  Open(rec);
  QSpinBox* up = Box("spedUp");
  QSpinBox* down = Box("spedDown");
  QTest::keyClicks(up, "7");
  EXPECT_EQ(up->value(), 0) << "typed";
  QTest::keyClick(up, Qt::Key_Up);
  EXPECT_EQ(up->value(), 1);
  up->setValue(225);  // 235 rows: 10 left
  EXPECT_EQ(Tracker()->height(), 10);
  struct Step {
    QSpinBox* box;
    Qt::Key key;
    int up, down, height;
  };
  const Step steps[] = {
      {up, Qt::Key_Up, 225, 0, 10},     {down, Qt::Key_Up, 225, 0, 10}, {up, Qt::Key_PageUp, 225, 0, 10},
      {down, Qt::Key_Down, 225, 0, 10}, {up, Qt::Key_Down, 224, 0, 11}, {down, Qt::Key_Up, 224, 1, 10},
      {up, Qt::Key_PageDown, 214, 1, 20}, {down, Qt::Key_PageUp, 214, 11, 10},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.box->objectName().toStdString() + " " + std::to_string(step.key));
    QTest::keyClick(step.box, step.key);
    EXPECT_EQ(up->value(), step.up);
    EXPECT_EQ(down->value(), step.down);
    EXPECT_EQ(Tracker()->height(), step.height);
  }
}

TEST_F(CropDialogTest, CancelKeepsTheRecord) {
  TlvFilesRecord rec;
  rec.Zoom = "lbox";
  rec.Brightness = 200;
  Open(rec);
  EXPECT_EQ(Box("spedtBrightness")->value(), 200);
  Box("spedUp")->setValue(40);
  Box("spedtBrightness")->setValue(400);
  Find<QPushButton>(dialog_.get(), "btnCancel")->click();
  EXPECT_EQ(rec.ViewCropTop, 0);
  EXPECT_EQ(rec.CropTop, 0);
  EXPECT_EQ(rec.Brightness, 200);
  EXPECT_EQ(rec.Zoom, "lbox");
}

// The volume and preview bars follow a left-button drag that starts off
// the thumb: the bar's pixels less a margin (20 and 15) span the range.
TEST_F(CropDialogTest, VolumeAndPreviewBarsFollowADragStartedOffTheThumb) {
  TlvFilesRecord rec;
  Open(rec);
  auto* volume = Find<TTrackBar2>(dialog_.get(), "trcVolume");
  ASSERT_EQ(volume->width(), 90);
  auto* preview = Find<TTrackBar2>(dialog_.get(), "trcPreview");
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isEnabled() && preview->Max() > 0; }, 10000));
  const struct {
    TTrackBar2* bar;
    int margin;
  } bars[] = {{volume, 20}, {preview, 15}};
  for (const auto& [bar, margin] : bars) {
    SCOPED_TRACE(bar->objectName().toStdString());
    const int y = bar->height() / 2;
    const int half = (bar->width() - margin) / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, y));
    QTest::mouseMove(bar, QPoint(half, y));
    EXPECT_NEAR(bar->PositionL(), bar->Max() / 2, 2);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(half, y));
  }
  EXPECT_EQ(ReadInteger(settings_, "settings", "volume", -1), volume->PositionL());
}

TEST_F(CropDialogTest, OutputPictureFollowsBrightness) {
  TlvFilesRecord rec;
  Open(rec);
  // The first seconds are dark; a brighter one shows the change better.
  const QColor pane(166, 202, 240);
  const auto level = [](QColor c) { return c.red() + c.green() + c.blue(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return OutputCentre() != pane && level(OutputCentre()) > 150; }, 20000));
  // The 16:9 title fills the pane's width and leaves the pane's colour above and below.
  const QImage preview = Find<QLabel>(dialog_.get(), "imgPreview")->pixmap().toImage();
  for (const int y : {20, 282}) EXPECT_EQ(preview.pixelColor(210, y), pane) << y;
  for (const int y : {40, 262}) EXPECT_NE(preview.pixelColor(210, y), pane) << y;
  Find<QAbstractButton>(dialog_.get(), "imgbtnpause")->click();
  QTest::qWait(400);
  const QColor before = OutputCentre();
  Box("spedtBrightness")->setValue(128);  // about half of every level
  QTest::qWait(300);
  const QColor after = OutputCentre();
  EXPECT_NEAR(level(after), level(before) / 2, level(before) / 8);
  Box("spedtBrightness")->setValue(kNeutralBrightness);
  QTest::qWait(300);
  EXPECT_NEAR(level(OutputCentre()), level(before), 6);
}

// Ok of a dialog whose title did not open has nothing to store: the record
// keeps its trim, crop and adjustments.
TEST_F(EditDialogsTest, TitleThatDoesNotOpenKeepsTheRecordOnOk) {
  TlvFilesRecord rec;
  rec.TitleIndex = 7;  // the sample disc has two titles
  rec.TrimStart = 2000000;
  rec.ViewCropTop = 12;
  rec.Brightness = 300;
  {
    TfrmTrim trim(messages_, settings_, nullptr);
    trim.LoadTitle(rec, test::DiscImage("sample"));
    trim.show();
    EXPECT_FALSE(Find<QAbstractButton>(&trim, "imgbtnpause")->isEnabled());
    Find<QPushButton>(&trim, "btnOk")->click();
    EXPECT_FALSE(trim.isVisible());
  }
  {
    TfrmCrop crop(settings_, nullptr);
    crop.LoadTitle(rec, test::DiscImage("sample"));
    crop.show();
    Find<QPushButton>(&crop, "btnOk")->click();
    EXPECT_FALSE(crop.isVisible());
  }
  EXPECT_EQ(rec.TrimStart, 2000000);
  EXPECT_EQ(rec.TrimLength, 0);
  EXPECT_EQ(rec.ViewCropTop, 12);
  EXPECT_EQ(rec.Brightness, 300);
  EXPECT_TRUE(messages_.shown.empty());
}

// Releasing a press on a watched bar seeks to the preview bar's thumb; the
// positions the player reports meanwhile, from before the seek, do not move
// the bar back until the seek has settled.
TEST(DialogTransportTest, ReportedPositionsWaitForTheSeekAfterARelease) {
  TFFPlayer player;
  QWidget host;
  auto* bar = new TTrackBar2(&host);
  bar->resize(200, 20);
  auto* transport = new TDialogTransport(&host, {&player, bar, [] { return false; }, [] {}});
  bar->SetMax(100);
  transport->SetDuration(100000000);
  transport->ShowPosition(40000000);
  EXPECT_EQ(bar->PositionL(), 40);

  const QPoint at(140, 10);
  QTest::mousePress(bar, Qt::LeftButton, {}, at);
  bar->SetPositionL(70);
  transport->ShowPosition(41000000);
  EXPECT_EQ(bar->PositionL(), 70) << "pressed";
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
  const int released = bar->PositionL();
  transport->ShowPosition(42000000);
  EXPECT_EQ(bar->PositionL(), released) << "a position from before the seek";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        transport->ShowPosition(71000000);
        return bar->PositionL() == 71;
      },
      10000));
}

class EditMenuTest : public EditDialogsTest {};

TEST_F(EditMenuTest, TrimAndCropFollowTheSelectionTrimOkFillsTheColumn) {
  TfrmMain window({test::DiscImage("sample")});
  window.show();
  auto* trim = Find<QAction>(&window, "mniTrim");
  auto* crop = Find<QAction>(&window, "mniCrop");
  EXPECT_FALSE(trim->isEnabled());
  window.OpenDrive(test::DiscImage("sample"));
  auto* list = Find<TTitleList>(&window, "lvFiles");
  ASSERT_EQ(list->RowCount(), 2);
  EXPECT_TRUE(trim->isEnabled());
  EXPECT_TRUE(crop->isEnabled());

  list->setCurrentItem(list->Row(1));
  WhenModal([](QWidget* dialog) {
    Type(dialog->findChild<QLineEdit*>("edtStart"), "0:00:03");
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  trim->trigger();
  EXPECT_EQ(list->Row(1)->Record.TrimStart, 3000000);
  EXPECT_EQ(list->Row(1)->text(colTrimLength), "12");  // the second title lasts 15 s

  WhenModal([](QWidget* dialog) {
    dialog->findChild<QSpinBox*>("spedLeft")->setValue(10);
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  crop->trigger();
  EXPECT_EQ(list->Row(1)->Record.ViewCropLeft, 10);
  EXPECT_EQ(list->Row(1)->Record.CropLeft, 18);  // the 4:3 title's narrower preview: 10 view pixels → 18.x → 18

  window.btnClearClick();
  EXPECT_FALSE(trim->isEnabled());
  EXPECT_FALSE(crop->isEnabled());
}

// Every edit dialog plays the row's chosen audio and subtitle streams, not
// the disc's first ones; Trim reads only the chosen chapters.
TEST_F(EditMenuTest, DialogsPlayTheRowsStreamsTrimOnlyItsChapters) {
  const std::string disc = test::DiscImage("three_titles");
  TfrmMain window({disc});
  window.show();
  window.OpenDrive(disc);
  auto* list = Find<TTitleList>(&window, "lvFiles");
  ASSERT_EQ(list->RowCount(), 3);
  Find<QComboBox>(&window, "cmbAudioLanguage")->setCurrentIndex(1);
  Find<QComboBox>(&window, "cmbSubtitle")->setCurrentIndex(1);
  Find<QAbstractButton>(&window, "btnUp")->click();     // from chapter 2
  Find<QAbstractButton>(&window, "btnDown1")->click();  // to chapter 3
  const TlvFilesRecord& rec = list->Row(0)->Record;
  ASSERT_EQ(rec.ChapterFrom, 2);
  ASSERT_EQ(rec.ChapterTo, 3);
  ASSERT_EQ(rec.AudioStreamId, rec.TitleInfo.Audio[1].StreamId);
  ASSERT_EQ(rec.SubtitleStreamId, rec.TitleInfo.Subtitles[1].StreamId);
  ASSERT_NE(rec.AudioStreamId, rec.TitleInfo.Audio[0].StreamId);

  struct Case {
    const char* item;
    int chapterStart, chapterEnd;  // 0 … beyond the count: the whole title
  };
  const Case cases[] = {{"mniTrim", 2, 3}, {"mniCrop", 0, 99}, {"mniVideoEffect", 0, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::optional<TDVDParam> asked;
    WhenModal([&asked](QWidget* dialog) {
      asked = DVDPlugIn::LastDVDParam();
      static_cast<QDialog*>(dialog)->reject();
    });
    Find<QAction>(&window, c.item)->trigger();
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->Title, 0);
    EXPECT_EQ(asked->ChapterStart, c.chapterStart);
    EXPECT_EQ(asked->ChapterEnd, c.chapterEnd);
    EXPECT_EQ(asked->AudioId, rec.AudioStreamId);
    EXPECT_EQ(asked->SubtitleId, rec.SubtitleStreamId);
  }
}

}  // namespace
}  // namespace kx
