// The frame effects as the encoder's picture hook on a test disc title: two tasks
// of the same title, the first with brightness and a text watermark, the
// second untouched as the reference. The encoder runs on a worker thread;
// the test thread drains the main-thread calls.
#include <chrono>

#include "dvd_title_probe.h"
#include "edit/frame_effects.h"
#include "engine/component/ff_encoder.h"
#include "engine/component/main_thread_queue.h"
#include "engine/setup/dvd_input.h"
#include "support/decoded_media.h"
#include "support/gui_app.h"
#include "support/picture_reads.h"

namespace kx::test {
namespace {

using namespace std::chrono_literals;

constexpr int kBoxLeft = 40, kBoxTop = 40, kBoxWidth = 240, kBoxHeight = 64;

TlvFilesRecord Adjusted(int startSec, int endSec) {
  TlvFilesRecord rec;
  rec.ChapterTo = 99;  // the whole title
  rec.Brightness = 384;  // levels times 1.5
  TWmRec text;
  text.Kind = kWmText;
  text.Text = "KX";
  text.Font = {"DejaVu Sans", 30, TFontStyle::Bold, 0x000000};
  text.FillBack = true;
  text.BackColor = 0xFFFFFF;
  text.TextLeft = kBoxLeft;
  text.TextTop = kBoxTop;
  text.TextWidth = kBoxWidth;
  text.TextHeight = kBoxHeight;
  text.TextAlpha = 255;
  text.StartSec = startSec;
  text.EndSec = endSec;
  rec.WaterMarks.push_back(text);
  return rec;
}

struct FrameReads {
  RgbMean background;  // the box's right part, which the text does not reach
  RgbMean glyphs;      // the box's left part, where "KX" is
  RgbMean centre;      // far from the box
};

std::vector<FrameReads> Convert(const std::string& path, DecodedMedia& media) {
  std::vector<FrameReads> reads;
  media = DecodeFile(path, 10, kFirstAudioStream, [&](const AVFrame& picture) {
    reads.push_back({MeanRgb(picture, kBoxLeft + 160, kBoxTop + 8, 60, 48),
                     MeanRgb(picture, kBoxLeft + 4, kBoxTop + 10, 56, 40), MeanRgb(picture, 400, 300, 64, 64)});
  });
  return reads;
}

// Converts `title` of `disc` twice, with the effects of `effectsRow` and
// untouched, both from its chapter range and TrimStart for `lengthUs`, into
// dir/task0.mp4 and dir/task1.mp4, as the conversion start hands a title on.
void ConvertWithAndWithout(const TlvFilesRecord& effectsRow, const std::string& disc, int title, std::int64_t lengthUs,
                           const std::string& dir) {
  EnsureGuiApplication();
  LoadPlugIn();
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadAVLib(BuildDir() + "/LibAV")) << encoder.LastErrMsg();
  std::vector<TlvFilesRecord> rows = {effectsRow, TlvFilesRecord{}};
  std::vector<int> taskRows;
  std::vector<std::int64_t> partStartsUs;
  for (int row = 0; row < 2; ++row) {
    DVDPlugIn::SetDVDParam(Param(title, effectsRow.ChapterFrom, effectsRow.ChapterTo, 0x80, 0));
    TInputOptions input;
    InitInputOptions(input);
    if (effectsRow.TrimStart > 0) input.StartTime = effectsRow.TrimStart;
    const int task = encoder.AddTask("opendvd:" + DiscFolder(disc), &input);
    ASSERT_EQ(task, row) << encoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.VideoBitrate = 6000000;
    options.AudioCodec = "aac";
    options.RecordingTime = lengthUs;
    options.CustomHook = NeedsFrameHook(rows[row]);
    ASSERT_TRUE(encoder.SetOutputFile(task, dir + "/task" + std::to_string(task) + ".mp4", &options))
        << encoder.LastErrMsg();
    taskRows.push_back(row);
    partStartsUs.push_back(DvdTitleStartUs(encoder.InputProbe(task, 0).Input()) +
                           std::max<std::int64_t>(effectsRow.TrimStart, 0));
  }
  TTaskEffects effects;
  effects.Prepare(taskRows, partStartsUs, [&](int row) { return &rows.at(row); });
  encoder.SetPictureHooks([&](int task) { return effects.Of(task); });
  std::atomic<bool> ended{false};
  encoder.SetOnTerminate([&](TFFEncoder*, const TTerminateInfo& info) {
    if (info.TaskIndex == -1) ended = true;
    else EXPECT_TRUE(info.Finished) << info.ExceptionMsg;
  });
  encoder.StartTask(1);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  MainThreadQueue::Instance().WaitDraining([&] { return ended || std::chrono::steady_clock::now() > deadline; });
  ASSERT_TRUE(ended);
}

TEST(FrameEffectsDiscTest, BrightnessOnEveryFrameTextOnlyInItsSeconds) {
  const std::string dir = ScratchDir("frame_effects_disc");
  ConvertWithAndWithout(Adjusted(1, 2), "three_titles", 1, 4500000, dir);
  if (HasFatalFailure()) return;
  DecodedMedia hooked, reference;
  const std::vector<FrameReads> hookedReads = Convert(dir + "/task0.mp4", hooked);
  const std::vector<FrameReads> referenceReads = Convert(dir + "/task1.mp4", reference);
  ASSERT_EQ(hooked.frames.size(), reference.frames.size());
  ASSERT_GE(hooked.frames.size(), 100u);
  int marked = 0;
  for (size_t i = 0; i < hooked.frames.size(); ++i) {
    const int second = reference.frames[i].mark.second;
    SCOPED_TRACE("frame " + std::to_string(i) + " of second " + std::to_string(second));
    ASSERT_GE(second, 0);
    const FrameReads& got = hookedReads[i];
    const FrameReads& was = referenceReads[i];
    EXPECT_NEAR(got.centre.r, was.centre.r * 1.5, 5);
    EXPECT_NEAR(got.centre.g, was.centre.g * 1.5, 5);
    EXPECT_NEAR(got.centre.b, was.centre.b * 1.5, 5);
    if (second == 1 || second == 2) {
      ++marked;
      EXPECT_GT(got.background.r, 240);
      EXPECT_GT(got.background.g, 240);
      EXPECT_GT(got.background.b, 240);
      EXPECT_LT(got.glyphs.g, got.background.g - 60) << "dark glyphs on the white box";
    } else {
      EXPECT_NEAR(got.background.g, was.background.g * 1.5, 5);
      EXPECT_NEAR(got.glyphs.g, was.glyphs.g * 1.5, 5);
    }
  }
  EXPECT_EQ(marked, 50);  // two seconds at 25 frames each
}

struct PartCase {
  const char* name;
  int chapterFrom, chapterTo;
  std::int64_t trimStartUs;
  std::int64_t lengthUs;
  double outputStart;  // where title second 12 begins in the output
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

class WatermarkPartTest : public testing::TestWithParam<PartCase> {};

// Watermark seconds are the title's seconds, as the watermark dialog shows
// them, whatever part of the title is converted: seconds 12 … 13 of the
// sample's first title (chapter 2 begins at 8 s) are drawn on the frames
// that show those seconds, and nowhere else.
TEST_P(WatermarkPartTest, WatermarkSecondsAreTitleSeconds) {
  const PartCase& c = GetParam();
  const std::string dir = ScratchDir(std::string("frame_effects_") + c.name);
  TlvFilesRecord trimmed = Adjusted(12, 13);
  trimmed.ChapterFrom = c.chapterFrom;
  trimmed.ChapterTo = c.chapterTo;
  trimmed.TrimStart = c.trimStartUs;
  ConvertWithAndWithout(trimmed, "sample", 0, c.lengthUs, dir);
  if (HasFatalFailure()) return;
  DecodedMedia hooked, reference;
  const std::vector<FrameReads> hookedReads = Convert(dir + "/task0.mp4", hooked);
  Convert(dir + "/task1.mp4", reference);
  ASSERT_EQ(hooked.frames.size(), reference.frames.size());
  ASSERT_GE(hooked.frames.size(), 120u);
  double firstMarked = 99, lastMarked = -1;
  for (size_t i = 0; i < hooked.frames.size(); ++i) {
    const int second = reference.frames[i].mark.second;
    const bool marked = hookedReads[i].background.g > 240;
    SCOPED_TRACE("frame at " + std::to_string(hooked.frames[i].seconds) + " s of title second " +
                 std::to_string(second));
    EXPECT_EQ(marked, second == 12 || second == 13);
    if (marked) {
      firstMarked = std::min(firstMarked, hooked.frames[i].seconds);
      lastMarked = std::max(lastMarked, hooked.frames[i].seconds);
    }
  }
  EXPECT_NEAR(firstMarked, c.outputStart, 0.05);
  EXPECT_NEAR(lastMarked, c.outputStart + 1.96, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Parts, WatermarkPartTest,
                         testing::Values(PartCase{"trimmed_title", 1, 99, 10000000, 5000000, 2.0},
                                         PartCase{"second_chapter", 2, 2, 0, 7000000, 4.0},
                                         PartCase{"trimmed_second_chapter", 2, 3, 3000000, 5000000, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
