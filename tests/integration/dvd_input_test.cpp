// Titles read through "opendvd:": chapter ranges, stream choice, seeking,
// damaged and vanishing media, several readers at once.
#include <filesystem>
#include <fstream>
#include <thread>

#include "dvd/title_stream.h"
#include "dvd_title_probe.h"
#include "engine/setup/dvd_input.h"

namespace kx::test {
namespace {

// The demuxer's id for the title's one MPEG video stream; every test below that lists streams
// expects exactly this id.
constexpr int kVideoId = 0x1E0;
constexpr int kMpegAudio = 0x100;  // FFmpeg's ids for MPEG audio carry the start code's 0x100

// The plug-in is loaded before each test, so SetDVDParam and OpenTitle can be used at once;
// LoadPlugIn asserts, so a failed load stops the test in SetUp.
class DvdInputTest : public testing::Test {
 protected:
  void SetUp() override { LoadPlugIn(); }
};

TEST_F(DvdInputTest, ChaptersTwoToThreeStartAndEndOnTheirFrames) {
  // sample title 1: 30 s at 25 fps, chapters at 0, 8, 15 and 23 s.
  for (const std::string& drive : {DiscFolder("sample"), DiscImage("sample")}) {
    SCOPED_TRACE(drive);
    // Titles are passed by zero-based index (0 is the disc's title 1, as run.first.title shows),
    // chapters by number: 2 to 3 runs from 8 s up to chapter 4 at 23 s.
    Input input = OpenTitle(drive, Param(0, 2, 3, 0x80, 0));
    ASSERT_TRUE(input);
    VideoRun run = DecodeVideo(input.get());
    EXPECT_EQ(run.first.second, 8);
    // The last picture sits in second 22 because chapter 4 starts at 23 s; 23 − 8 = 15 s at 25 fps
    // gives 375 frames.
    EXPECT_EQ(run.last.second, 22);
    EXPECT_EQ(run.frames, 15 * 25);
    EXPECT_EQ(run.first.title, 1);
    // Zero means the run ended at end of file, not on a read error.
    EXPECT_EQ(run.readError, 0);
  }
}

TEST_F(DvdInputTest, WholeTitleFromZeroAndNinetyNine) {
  // Chapters 0 to 99 reach past both ends of the title and yield the whole of it; index 1 is title
  // 2, 15 s long, so its seconds run 0 to 14.
  Input input = OpenTitle(DiscFolder("sample"), Param(1, 0, 99, 128, 32));
  ASSERT_TRUE(input);
  VideoRun run = DecodeVideo(input.get());
  EXPECT_EQ(run.first.second, 0);
  EXPECT_EQ(run.last.second, 14);
  EXPECT_EQ(run.frames, 15 * 25);
  EXPECT_EQ(run.first.title, 2);
}

// audioId and subtitleId go into the parameters; the expected lists hold the demuxer's ids, so
// MPEG audio 0xC1 is expected as 0x1C1; toneHz is the tone the chosen audio must carry.
struct StreamCase {
  const char* disc;
  int audioId, subtitleId;
  std::vector<int> audioStreams, subtitleStreams;  // as the demuxer names them
  double toneHz;                                   // 0: no audio
};

// Deriving from DvdInputTest keeps the plug-in load in SetUp for every parameter set.
class StreamChoiceTest : public DvdInputTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(StreamChoiceTest, OnlyTheChosenStreamsAppear) {
  const StreamCase& c = GetParam();
  Input input = OpenTitle(DiscFolder(c.disc), Param(0, 0, 99, c.audioId, c.subtitleId));
  ASSERT_TRUE(input);
  EXPECT_EQ(StreamIds(input.get(), AVMEDIA_TYPE_VIDEO), std::vector<int>{kVideoId});
  EXPECT_EQ(StreamIds(input.get(), AVMEDIA_TYPE_AUDIO), c.audioStreams);
  EXPECT_EQ(StreamIds(input.get(), AVMEDIA_TYPE_SUBTITLE), c.subtitleStreams);
  // A toneHz of 0 skips the tone check, since no_audio has no audio stream to decode.
  if (c.toneHz > 0) {
    // Exact equality holds because DominantToneHz answers with one of its fixed candidate tones,
    // not a measured frequency.
    EXPECT_EQ(DominantToneHz(input.get()), c.toneHz);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Discs, StreamChoiceTest,
    testing::Values(
        StreamCase{"sample", 0x80, 0x20, {0x80}, {0x20}, 440},
        StreamCase{"sample", 0xC1, 0, {kMpegAudio + 0xC1}, {}, 660},
        // The dialogs' defaults: 128 is the first AC-3 stream's number, 32 the first subpicture's.
        StreamCase{"sample", 128, 32, {0x80}, {0x20}, 440},
        // Ids that name no stream: the first audio stream, no subtitle.
        StreamCase{"sample", 0, 0x25, {0x80}, {}, 440},
        StreamCase{"sample", 0xC0, 0, {0x80}, {}, 440},
        StreamCase{"no_audio", 128, 32, {}, {}, 0},
        StreamCase{"eight_audio", 0x80, 0, {0x80}, {}, 300},
        StreamCase{"eight_audio", 0xC1, 0, {kMpegAudio + 0xC1}, {}, 440},
        StreamCase{"eight_audio", 0xA2, 0, {0xA2}, {}, 550},
        StreamCase{"eight_audio", 0x83, 0, {0x83}, {}, 660},
        StreamCase{"eight_audio", 0xC4, 0, {kMpegAudio + 0xC4}, {}, 770},
        StreamCase{"eight_audio", 0x85, 0, {0x85}, {}, 880},
        StreamCase{"eight_audio", 0xC6, 0, {kMpegAudio + 0xC6}, {}, 1000},
        StreamCase{"eight_audio", 0xA7, 0, {0xA7}, {}, 1200},
        StreamCase{"many_subs", 0x80, 0x20, {0x80}, {0x20}, 440},
        StreamCase{"many_subs", 0x80, 0x3F, {0x80}, {0x3F}, 440},
        StreamCase{"ntsc_wide", 0xA0, 0, {0xA0}, {}, 1000}));

TEST_F(DvdInputTest, SeekToTheMiddleLandsThere) {
  Input input = OpenTitle(DiscImage("sample"), Param(0, 0, 99, 0x80, 0));
  ASSERT_TRUE(input);
  // start_time may be unset; the seek target is then counted from 0.
  int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
  int64_t middle = start + 15 * int64_t{AV_TIME_BASE};
  // Stream index −1 makes the target a time in AV_TIME_BASE units; the open bounds let the demuxer
  // land anywhere.
  ASSERT_GE(avformat_seek_file(input.get(), -1, INT64_MIN, middle, INT64_MAX, 0), 0);
  // Ten pictures are enough to read where the seek landed; the check allows one second either way.
  VideoRun run = DecodeVideo(input.get(), 10);
  ASSERT_GT(run.frames, 0);
  EXPECT_NEAR(run.first.second, 15, 1);
}

// Each of the twelve titles is 2 s at 25 fps, so 50 frames; both the first and the last mark must
// name the title, so no neighbour's pictures leak in.
TEST_F(DvdInputTest, EveryTitleOfTwelveReadsItself) {
  for (int t = 0; t < 12; ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
    Input input = OpenTitle(DiscImage("twelve_titles"), Param(t, 0, 99, 128, 32));
    ASSERT_TRUE(input);
    VideoRun run = DecodeVideo(input.get());
    EXPECT_EQ(run.first.title, t + 1);
    EXPECT_EQ(run.last.title, t + 1);
    EXPECT_EQ(run.frames, 2 * 25);
  }
}

// The first reader is opened before SetDVDParam is called again for the third, so it must keep the
// parameters it was opened with while both decode on their own threads.
TEST_F(DvdInputTest, SeveralReadersWithTheirOwnParameters) {
  Input first = OpenTitle(DiscFolder("three_titles"), Param(0, 2, 2, 0x80, 0));
  Input third = OpenTitle(DiscFolder("three_titles"), Param(2, 0, 99, 0xC0, 0x21));
  ASSERT_TRUE(first && third);
  VideoRun runs[2];
  std::thread a([&] { runs[0] = DecodeVideo(first.get()); });
  std::thread b([&] { runs[1] = DecodeVideo(third.get()); });
  a.join();
  b.join();
  EXPECT_EQ(runs[0].first.title, 1);
  // Chapter 2 of title 1 holds seconds 5 through 9.
  EXPECT_EQ(runs[0].first.second, 5);
  EXPECT_EQ(runs[0].last.second, 9);
  EXPECT_EQ(runs[1].first.title, 3);
  EXPECT_EQ(runs[1].frames, 8 * 25);
  // The subtitle choice of the second open, 0x21, applies only to its own reader.
  EXPECT_EQ(StreamIds(third.get(), AVMEDIA_TYPE_SUBTITLE), std::vector<int>{0x21});
}

TEST_F(DvdInputTest, DamagedSectorsArePaddedAndCounted) {
  // 40 sectors of random bytes in the middle of the title's video.
  for (const std::string& drive : {DiscFolder("damaged"), DiscImage("damaged")}) {
    SCOPED_TRACE(drive);
    Input input = OpenTitle(drive, Param(0, 0, 99, 0x80, 0));
    ASSERT_TRUE(input);
    VideoRun run = DecodeVideo(input.get());
    // The damaged sectors are padded, so the demuxer sees no read error and the title still reads
    // from 0 to 9 s.
    EXPECT_EQ(run.readError, 0);
    EXPECT_EQ(run.first.second, 0);
    EXPECT_EQ(run.last.second, 9);
    // DvdInputStream finds the plug-in's stream behind the context; null means the context is not
    // read through it.
    ASSERT_NE(DvdInputStream(input.get()), nullptr);
    EXPECT_EQ(DvdInputStream(input.get())->BadSectors(), 40);
  }
}

// The same cut title from the image (the image ends early) and from the
// folder (the title set's video file was cut): listed, and read to where its
// data ends.
TEST_F(DvdInputTest, TruncatedTitleIsListedAndReadsToWhereItsDataEnds) {
  for (const std::string& drive : {DiscImage("truncated"), DiscFolder("truncated")}) {
    SCOPED_TRACE(drive);
    ASSERT_EQ(DVDPlugIn::EnumTitles(drive), 1);
    TDVDTitleInfo info;
    ASSERT_TRUE(DVDPlugIn::GetTitleInfo(0, info));
    // The title table still reports 10 s and two chapters although the data ends early.
    EXPECT_NEAR(info.Duration, 10, 0.05);
    EXPECT_EQ(info.ChapterCount, 2);
    Input input = OpenTitle(drive, Param(0, 0, 99, 0x80, 0));
    ASSERT_TRUE(input);
    VideoRun run = DecodeVideo(input.get());
    EXPECT_EQ(run.readError, 0);
    EXPECT_EQ(run.first.second, 0);
    // More than 2 s and fewer than 10 s of pictures: reading stopped where the data ends, not at
    // the first gap and not at the table's length.
    EXPECT_GT(run.frames, 2 * 25);
    EXPECT_LT(run.frames, 10 * 25);
  }
}

TEST_F(DvdInputTest, VanishedDiscEndsWithAnIoError) {
  std::filesystem::path disc = ScratchDir("vanishing") + "/disc";
  std::filesystem::copy(DiscFolder("sample"), disc, std::filesystem::copy_options::recursive);
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  std::unique_ptr<TitleStream> stream = TitleStream::Open(disc.string());
  ASSERT_TRUE(stream);
  std::vector<uint8_t> buffer(256 * 1024);
  // The first read must fill the whole 256 KiB while the medium is still there.
  ASSERT_EQ(stream->Read(buffer.data(), static_cast<int>(buffer.size())), static_cast<int>(buffer.size()));
  // The medium goes away: its data becomes unreadable and the folder disappears.
  for (const auto& file : std::filesystem::directory_iterator(disc / "VIDEO_TS"))
    std::filesystem::resize_file(file.path(), 0);
  std::filesystem::remove_all(disc);
  int result = 0;
  // result keeps the value that ended the loop; the bound on read stops the loop should reads keep
  // succeeding past the title's size.
  for (int64_t read = 0; read <= stream->Size() && (result = stream->Read(buffer.data(), 65536)) > 0;) read += result;
  EXPECT_EQ(result, DVDREADER_EIO);
  // A later read still fails instead of resuming.
  EXPECT_EQ(stream->Read(buffer.data(), 2048), DVDREADER_EIO) << "the error persists";
}

// The options of the subtitle decoder: the disc's colours always, the
// forced captions only where "Default" delivers a stream for them.
TEST_F(DvdInputTest, SubpictureDecoderOptionsComeFromTheDisc) {
  Input input = OpenTitle(DiscFolder("sample"), Param(0, 0, 99, 0x80, 0x20));
  ASSERT_TRUE(input);
  AVDictionary* options = nullptr;
  AddDvdSubtitleOptions(input.get(), &options);
  ASSERT_NE(av_dict_get(options, "palette", nullptr, 0), nullptr);
  // dvdauthor's default palette: white, then black.
  const std::string palette = av_dict_get(options, "palette", nullptr, 0)->value;
  EXPECT_TRUE(palette.starts_with("ffffff,000000,")) << palette;
  // Sixteen colours of six hex digits joined by fifteen commas: 16 × 7 − 1 = 111 characters.
  EXPECT_EQ(palette.size(), 16 * 7 - 1u);
  EXPECT_EQ(av_dict_get(options, "forced_subs_only", nullptr, 0), nullptr) << "a chosen stream shows all";
  // The subtitle decoder takes them as they are.
  int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  ASSERT_GE(index, 0);
  const AVCodec* codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
  std::unique_ptr<AVCodecContext, CodecCloser> dec(avcodec_alloc_context3(codec));
  // avcodec_open2 takes out of the dictionary each option it uses, so an empty dictionary means
  // the decoder used every one.
  EXPECT_EQ(avcodec_open2(dec.get(), codec, &options), 0);
  EXPECT_EQ(av_dict_count(options), 0) << "options taken";
  av_dict_free(&options);

  // With subtitle id 0 on forced_captions, the options must ask the decoder for the forced
  // captions only.
  Input forced = OpenTitle(DiscFolder("forced_captions"), Param(0, 0, 99, 0x80, 0));
  ASSERT_TRUE(forced);
  AddDvdSubtitleOptions(forced.get(), &options);
  ASSERT_NE(av_dict_get(options, "forced_subs_only", nullptr, 0), nullptr) << "\"Default\" shows the forced captions";
  EXPECT_STREQ(av_dict_get(options, "forced_subs_only", nullptr, 0)->value, "1");
  av_dict_free(&options);

  AVFormatContext* plain = nullptr;
  // A VOB opened directly, not through "opendvd:", has no title behind it; options was freed
  // above, so it is empty again.
  ASSERT_EQ(avformat_open_input(&plain, (DiscFolder("sample") + "/VIDEO_TS/VTS_01_1.VOB").c_str(), nullptr, nullptr), 0);
  AddDvdSubtitleOptions(plain, &options);
  EXPECT_EQ(av_dict_count(options), 0) << "no DVD title";
  avformat_close_input(&plain);
}

TEST_F(DvdInputTest, ReaderIsSeekableByteStreamOfWholeSectors) {
  // Chapter 1 of title 1 alone, read through the raw byte stream instead of FFmpeg.
  DVDPlugIn::SetDVDParam(Param(0, 1, 1, 0x80, 0));
  std::unique_ptr<TitleStream> stream = TitleStream::Open(DiscFolder("sample"));
  ASSERT_TRUE(stream);
  int64_t size = stream->Size();
  ASSERT_GT(size, 0);
  // The stream is made of whole 2048-byte sectors.
  EXPECT_EQ(size % 2048, 0);
  // Reading whole and reading in odd pieces after seeks give the same bytes.
  std::vector<uint8_t> whole(size), pieces(size);
  int64_t got = 0;
  for (int n; got < size && (n = stream->Read(whole.data() + got, 100000)) > 0;) got += n;
  ASSERT_EQ(got, size);
  // A read at the end returns 0.
  EXPECT_EQ(stream->Read(whole.data(), 1), 0) << "end of stream";
  // Pieces of 3001 bytes are read from the end backwards, each after its own seek, so most reads
  // begin and end inside sectors; the first piece, at size − 1, is one byte long.
  for (int64_t at = size - 1; at >= 0; at -= 3001) {
    int64_t len = std::min<int64_t>(3001, size - at);
    ASSERT_EQ(stream->Seek(at, SEEK_SET), at);
    ASSERT_EQ(stream->Read(pieces.data() + at, static_cast<int>(len)), len);
  }
  ASSERT_EQ(stream->Seek(0, SEEK_SET), 0);
  ASSERT_EQ(stream->Read(pieces.data(), static_cast<int>(size % 3001 + 1)), size % 3001 + 1);
  EXPECT_TRUE(whole == pieces);
  // Seeks before 0 or past the end are refused with EINVAL; SEEK_END 0 gives the size, and
  // SEEK_CUR then counts from there.
  EXPECT_EQ(stream->Seek(-1, SEEK_SET), DVDREADER_EINVAL);
  EXPECT_EQ(stream->Seek(1, SEEK_END), DVDREADER_EINVAL);
  EXPECT_EQ(stream->Seek(0, SEEK_END), size);
  EXPECT_EQ(stream->Seek(-2048, SEEK_CUR), size - 2048);
}

// One request that must fail: what labels the failure message, drive and param are the disc and
// the parameters it is opened with.
struct RefusedCase {
  const char* what;
  std::string drive;
  TDVDParam param;
};

TEST_F(DvdInputTest, ImpossibleRequestsFailToOpen) {
  const RefusedCase cases[] = {
      {"chapters beyond the title", DiscFolder("sample"), Param(0, 5, 6, 0x80, 0)},
      {"start after end", DiscFolder("sample"), Param(0, 3, 2, 0x80, 0)},
      {"title beyond the disc", DiscFolder("sample"), Param(2, 0, 99, 0x80, 0)},
      {"negative title", DiscFolder("sample"), Param(-1, 0, 99, 0x80, 0)},
      {"unreadable title", DiscFolder("second_unreadable"), Param(1, 0, 99, 0x80, 0)},
      {"no DVD", SourceDir(), Param(0, 0, 99, 0x80, 0)},
  };
  for (const RefusedCase& c : cases) {
    // Each case must fail to open and leave ctx null, so the caller has nothing to close.
    DVDPlugIn::SetDVDParam(c.param);
    AVFormatContext* ctx = nullptr;
    EXPECT_LT(OpenMediaInput(&ctx, "opendvd:" + c.drive, nullptr), 0) << c.what;
    EXPECT_EQ(ctx, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace kx::test
