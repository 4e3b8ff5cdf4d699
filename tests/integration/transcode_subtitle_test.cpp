// DVD subpictures: burnt into the picture where the container cannot carry
// them, carried as a stream where it can (drawn again as DVB pages), and
// absent when none was chosen.
#include "engine/support/av_holders.h"
#include "transcode_helpers.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kx::test {
namespace {

class TranscodeSubtitleTest : public testing::Test {
 protected:
  void SetUp() override { LoadPlugIn(); }
};

struct BurnCase {
  const char* name;
  const char* disc;
  int subtitleId;
  std::vector<std::pair<double, double>> cues;  // seconds the pictures show a caption
};

void PrintTo(const BurnCase& c, std::ostream* os) { *os << c.name; }

class BurnTest : public TranscodeSubtitleTest, public testing::WithParamInterface<BurnCase> {};

TEST_P(BurnTest, Mp4ShowsTheChosenSubtitleInItsSecondsOnly) {
  const BurnCase& c = GetParam();
  const std::string output = ScratchDir(std::string("burn_") + c.name) + "/out.mp4";
  TitleJob job;
  job.disc = c.disc;
  job.param = Param(0, 0, 99, 0x80, c.subtitleId);
  job.outputOptions = {{"vcodec", "libx264"}, {"acodec", "aac"}, {"t", "6"}};
  ASSERT_TRUE(Convert(job, output));
  EXPECT_TRUE(Probe(output).subtitle.empty());
  const std::vector<PictureRun> pictures = DrawnPictures(output);
  ASSERT_EQ(pictures.size(), 150u);
  for (const PictureRun& picture : pictures) {
    bool nearEdge = false, inCue = false;
    for (const auto& [start, end] : c.cues) {
      // A frame's margin on either side of the cue's edges.
      nearEdge = nearEdge || std::abs(picture.seconds - start) < 0.1 || std::abs(picture.seconds - end) < 0.1;
      inCue = inCue || (picture.seconds > start && picture.seconds < end);
    }
    if (!nearEdge) EXPECT_EQ(picture.drawn, inCue) << "at " << picture.seconds << " s";
  }
}

// "Default" (id 0) shows what a player shows with subtitles off: on a disc
// without forced captions nothing, on one with them the forced caption of
// the stream in the sound's language (English) and not its normal one; the
// stream chosen shows both.
INSTANTIATE_TEST_SUITE_P(
    Choices, BurnTest,
    testing::Values(BurnCase{"english", "three_titles", 0x20, {{1, 4}}}, BurnCase{"none", "three_titles", 0, {}},
                    BurnCase{"forced_by_default", "forced_captions", 0, {{3.5, 5}}},
                    BurnCase{"forced_stream_chosen", "forced_captions", 0x21, {{1, 2.5}, {3.5, 5}}},
                    BurnCase{"stream_without_forced", "forced_captions", 0x20, {{1, 2.5}}}),
    [](const testing::TestParamInfo<BurnCase>& info) { return std::string(info.param.name); });

TEST_F(TranscodeSubtitleTest, ProgramStreamCarriesTheSubpictures) {
  const std::string output = ScratchDir("subtitle_carried") + "/out.mpg";
  TitleJob job;
  job.param = Param(0, 0, 99, 0x80, 0x20);
  job.outputOptions = {{"f", "dvd"}, {"vcodec", "mpeg2video"}, {"acodec", "ac3"}, {"t", "6"}};
  ASSERT_TRUE(Convert(job, output));
  const ProbedFile probed = Probe(output);
  ASSERT_EQ(probed.subtitle.size(), 1u);
  EXPECT_EQ(probed.subtitle[0].codec, "dvd_subtitle");
  // Carried, not burnt.
  for (const PictureRun& picture : DrawnPictures(output)) EXPECT_FALSE(picture.drawn) << "at " << picture.seconds << " s";
}

// A DVB page stays on screen until a page without regions replaces it: the
// subpicture comes as two packets, drawn at its start and cleared at its end.
TEST_F(TranscodeSubtitleTest, DvbSubtitleIsDrawnAndClearedAgain) {
  const std::string output = ScratchDir("subtitle_dvb") + "/out.mkv";
  TitleJob job;
  job.param = Param(0, 0, 99, 0x80, 0x20);
  job.outputOptions = {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"scodec", "dvbsub"}, {"t", "6"}};
  ASSERT_TRUE(Convert(job, output));

  const BestStream best = OpenBestStream(output, AVMEDIA_TYPE_SUBTITLE);
  const int subtitles = best.index;
  ASSERT_GE(subtitles, 0);
  AVFormatContext* raw = best.input.get();
  const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  const AVStream& stream = *raw->streams[subtitles];
  const auto decoder = OpenDecoder(&stream);
  ASSERT_TRUE(decoder);
  const double videoStart = raw->streams[video]->start_time * av_q2d(raw->streams[video]->time_base);
  std::vector<std::pair<double, unsigned>> pages;  // seconds into the video, regions drawn
  PacketPtr packet = NewPacket();
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == subtitles) {
      AVSubtitle subtitle{};
      int got = 0;
      avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get());
      pages.emplace_back(packet->pts * av_q2d(stream.time_base) - videoStart, got ? subtitle.num_rects : 0);
      if (got) avsubtitle_free(&subtitle);
    }
    av_packet_unref(packet.get());
  }
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[0].first, 1, 0.1);
  EXPECT_GE(pages[0].second, 1u);
  EXPECT_NEAR(pages[1].first, 4, 0.1);
  EXPECT_EQ(pages[1].second, 0u);
}

}  // namespace
}  // namespace kx::test
