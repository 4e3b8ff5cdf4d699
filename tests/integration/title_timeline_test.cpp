// A title as commercial discs hold it: three separately encoded pieces whose
// clocks restart, joined in one program chain, with long GOPs and B-pictures.
// The output must play as one continuous title: every picture once, in
// order, with the sound of its own cell beside it; trims and chapter ranges
// begin on their exact picture; chapters reach the file.
#include <algorithm>
#include <cmath>

#include "support/frame_code.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

constexpr const char* kDisc = "joined_cells";
constexpr double kFps = 25;
constexpr double kFrame = 1 / kFps;
constexpr int kTitleFrames = 600;                  // 24 s
constexpr double kCellStarts[] = {0, 8, 16};
constexpr double kCellTones[] = {440, 660, 990};
constexpr double kSyncEvery = 4;
const OptionList kMp4 = {{"s", "384x288"}, {"vcodec", "libx264"}, {"acodec", "aac"}};

// What a player gets from a converted title.
struct Played {
  DecodedMedia media;
  std::vector<int> codes;          // frame number each picture carries
  std::vector<double> flashes;     // seconds of the sync pictures, on the file's clock
  std::vector<double> silences;    // seconds where the sync silences begin, on the file's clock
};

Played Play(const std::string& path) {
  Played played;
  std::vector<bool> flash;
  played.media = DecodeFile(path, 600, kFirstAudioStream, [&](const AVFrame& picture) {
    played.codes.push_back(FrameCodeOf(picture));
    flash.push_back(HasSyncFlash(picture));
  });
  const ProbedFile probed = Probe(path);
  const double videoStart = probed.video.empty() ? 0 : probed.video[0].startSeconds;
  const double audioStart = probed.audio.empty() ? 0 : probed.audio[0].startSeconds;
  for (size_t i = 0; i < flash.size(); ++i)
    if (flash[i]) played.flashes.push_back(videoStart + played.media.frames[i].seconds);
  const DecodedMedia& m = played.media;
  for (double at : SilenceStarts(m.samples.data(), m.samples.size(), m.sampleRate, 0.05))
    played.silences.push_back(audioStart + at);
  return played;
}

double ToneBetween(const DecodedMedia& media, double from, double to) {
  const auto first = static_cast<size_t>(from * media.sampleRate);
  const auto count = static_cast<size_t>((to - from) * media.sampleRate);
  if (first + count > media.samples.size()) return 0;
  return DominantTone(media.samples.data() + first, count, media.sampleRate,
                      {kCellTones[0], kCellTones[1], kCellTones[2]});
}

class TitleTimelineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { LoadPlugIn(); }
};

TEST_F(TitleTimelineTest, JoinedCellsPlayAsOneContinuousTitle) {
  const std::string output = ScratchDir("joined_cells_whole") + "/out.mp4";
  TitleJob job;
  job.disc = kDisc;
  job.outputOptions = kMp4;
  ASSERT_TRUE(Convert(job, output));
  const Played played = Play(output);
  const DecodedMedia& media = played.media;

  // Every picture of the title once and in order: nothing held, nothing lost.
  ASSERT_EQ(played.codes.size(), static_cast<size_t>(kTitleFrames));
  for (int i = 0; i < kTitleFrames; ++i) ASSERT_EQ(played.codes[i], i) << "picture " << i;
  EXPECT_NEAR(media.frames.back().seconds + kFrame, 24.0, kFrame);
  EXPECT_NEAR(media.samples.size() / static_cast<double>(media.sampleRate), 24.0, kFrame);

  // A sync mark every 4 s: the picture and the silence where they belong and together.
  ASSERT_EQ(played.flashes.size(), 6u);
  ASSERT_GE(played.silences.size(), 5u);
  for (int k = 1; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "mark at " << k * kSyncEvery << " s");
    EXPECT_NEAR(played.flashes[k] - played.flashes[0], k * kSyncEvery, 2 * kFrame);
    // The silence at 0 s may merge with the file's start: count from the end.
    const double silence = played.silences[played.silences.size() - 6 + k];
    EXPECT_NEAR(silence - played.flashes[0], k * kSyncEvery, 2 * kFrame);
    EXPECT_NEAR(silence, played.flashes[k], 0.04);
  }

  // Each cell's own tone, across both joins.
  for (int cell = 0; cell < 3; ++cell)
    EXPECT_EQ(ToneBetween(media, kCellStarts[cell] + 0.5, kCellStarts[cell] + 3.5), kCellTones[cell]) << cell;
}

struct CutCase {
  double start;      // s, from the start of the delivered chapters
  int firstChapter;  // 0: the whole title
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.start << " s from chapter " << c.firstChapter; }

class ExactCutTest : public TitleTimelineTest, public testing::WithParamInterface<CutCase> {};

// Chapter starts of the test title, in seconds: one at every cell.
constexpr double kChapterStarts[] = {0, 8, 16};
constexpr double kCutLength = 1.5;

TEST_P(ExactCutTest, BeginsOnTheExactPictureAndLastsTheWindow) {
  const CutCase& c = GetParam();
  const std::string output =
      ScratchDir("cut_" + std::to_string(std::lround(c.start * 100)) + "_" + std::to_string(c.firstChapter)) +
      "/out.mp4";
  TitleJob job;
  job.disc = kDisc;
  job.param = Param(0, c.firstChapter, 99, 0x80, 0);
  job.inputOptions = {{"ss", std::to_string(c.start)}};
  job.outputOptions = With(kMp4, {{"t", std::to_string(kCutLength)}});
  ASSERT_TRUE(Convert(job, output));
  const Played played = Play(output);
  const double titleStart = (c.firstChapter > 0 ? kChapterStarts[c.firstChapter - 1] : 0) + c.start;
  ASSERT_FALSE(played.codes.empty());
  EXPECT_EQ(played.codes.front(), std::lround(titleStart * kFps));
  EXPECT_EQ(played.codes.size(), static_cast<size_t>(std::lround(kCutLength * kFps)));
  for (size_t i = 1; i < played.codes.size(); ++i) EXPECT_EQ(played.codes[i], played.codes[i - 1] + 1) << i;
  const DecodedMedia& media = played.media;
  ASSERT_GT(media.sampleRate, 0);
  EXPECT_NEAR(media.samples.size() / static_cast<double>(media.sampleRate), kCutLength, kFrame);
}

// Starts on GOP starts and inside GOPs, on and around the joins of the cells
// (8 s, 16 s) and in every chapter.
INSTANTIATE_TEST_SUITE_P(Positions, ExactCutTest,
                         testing::Values(CutCase{0.2, 0}, CutCase{1, 0}, CutCase{3.36, 0}, CutCase{5.28, 0},
                                         CutCase{7, 0}, CutCase{7.92, 0}, CutCase{8, 0}, CutCase{9.16, 0},
                                         CutCase{13.04, 0}, CutCase{15.96, 0}, CutCase{17.44, 0},
                                         CutCase{21.6, 0}, CutCase{0, 2}, CutCase{2.12, 3}, CutCase{5.4, 2}));

struct ChapterCase {
  const char* name;
  const char* disc;
  const char* extension;
  int firstChapter, lastChapter;
  const char* start;   // trim start (input seek), s
  const char* length;  // trim length, s; null: to the end
  std::vector<std::tuple<std::string, double, double>> chapters;  // title, start, end (s)
};

void PrintTo(const ChapterCase& c, std::ostream* os) { *os << c.name; }

class ChapterMarksTest : public TitleTimelineTest, public testing::WithParamInterface<ChapterCase> {};

TEST_P(ChapterMarksTest, ReachTheFileCutToTheWindow) {
  const ChapterCase& c = GetParam();
  const std::string output = ScratchDir(std::string("chapter_marks_") + c.name) + "/out." + c.extension;
  TitleJob job;
  job.disc = c.disc;
  job.param = Param(0, c.firstChapter, c.lastChapter, 0x80, 0);
  job.inputOptions = {{"ss", c.start}};
  job.outputOptions = std::string(c.extension) == "m4a" ? OptionList{{"vn", "1"}, {"acodec", "aac"}} : kMp4;
  if (c.length != nullptr) job.outputOptions.emplace_back("t", c.length);
  ASSERT_TRUE(Convert(job, output));
  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, output.c_str(), nullptr, nullptr), 0);
  Input ctx(raw);
  // The chapters end with what the file holds (the picture, else the sound),
  // which may be less than the program chain says.
  double contentEnd = 0;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream& stream = *raw->streams[i];
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO || stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      contentEnd = std::max(contentEnd, (stream.start_time + stream.duration) * av_q2d(stream.time_base));
  }
  ASSERT_EQ(raw->nb_chapters, c.chapters.size());
  for (unsigned i = 0; i < raw->nb_chapters; ++i) {
    const AVChapter& chapter = *raw->chapters[i];
    const auto& [title, start, end] = c.chapters[i];
    const AVDictionaryEntry* name = av_dict_get(chapter.metadata, "title", nullptr, 0);
    EXPECT_STREQ(name != nullptr ? name->value : "", title.c_str());
    EXPECT_NEAR(chapter.start * av_q2d(chapter.time_base), start, kFrame) << title;
    EXPECT_NEAR(chapter.end * av_q2d(chapter.time_base), std::min(end, contentEnd), 2 * kFrame) << title;
    EXPECT_LE(chapter.end * av_q2d(chapter.time_base), contentEnd + kFrame) << title;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ChapterMarksTest,
    testing::Values(
        // sample title 1: 30 s, chapters at 0, 8, 15 and 23 s, one clock.
        ChapterCase{"mp4_whole", "sample", "mp4", 0, 99, "0", nullptr,
                    {{"Chapter 1", 0, 8}, {"Chapter 2", 8, 15}, {"Chapter 3", 15, 23}, {"Chapter 4", 23, 30}}},
        // A chapter that begins before the window begins with it.
        ChapterCase{"mp4_trimmed", "sample", "mp4", 0, 99, "5", "15",
                    {{"Chapter 1", 0, 3}, {"Chapter 2", 3, 10}, {"Chapter 3", 10, 15}}},
        ChapterCase{"m4a_chapter_range", "sample", "m4a", 2, 3, "1", nullptr,
                    {{"Chapter 2", 0, 6}, {"Chapter 3", 6, 14}}},
        // Chapters at cells whose clocks restart.
        ChapterCase{"mp4_joined_cells", kDisc, "mp4", 0, 99, "0", nullptr,
                    {{"Chapter 1", 0, 8}, {"Chapter 2", 8, 16}, {"Chapter 3", 16, 24}}}),
    [](const testing::TestParamInfo<ChapterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
