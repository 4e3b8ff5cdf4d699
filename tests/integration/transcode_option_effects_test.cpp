// Options that act on what a run writes: the video statistics file, where
// the video headers go, the pictures the decoder leaves out, picture types
// kept from the source, a looped input, the loop count of an animation, the
// quantiser histogram, and the engine's verbose
// lines (stream mapping) and set-up failures as the log sink receives them.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>

extern "C" {
#include <libavutil/video_enc_params.h>
}

#include "engine/support/av_holders.h"
#include "engine/support/ffmpeg_logger.h"
#include "support/av_log_capture.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

class OptionEffectsTest : public testing::Test {
 protected:
  void SetUp() override {
    LoadPlugIn();
    dir_ = ScratchDir(std::string("option_effects_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Out(const std::string& name) const { return dir_ + "/" + name; }

  // Title 1 of the twelve: 2 s, 50 pictures in groups of 12 or 13.
  static TitleJob ShortTitle(const OptionList& outputOptions) {
    TitleJob job;
    job.disc = "twelve_titles";
    job.outputOptions = outputOptions;
    return job;
  }

  std::string dir_;
};

struct VideoPackets {
  int count = 0;
  int keys = 0;
  std::vector<uint8_t> first;  // the first packet's bytes
};

VideoPackets ReadVideoPackets(const std::string& path) {
  VideoPackets packets;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return packets;
  }
  Input ctx(raw);
  const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(raw, packet) >= 0) {
    if (packet->stream_index == video) {
      if (packets.count++ == 0) packets.first.assign(packet->data, packet->data + packet->size);
      if (packet->flags & AV_PKT_FLAG_KEY) ++packets.keys;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return packets;
}

TEST_F(OptionEffectsTest, VideoStatisticsFileHasALinePerEncodedFrame) {
  const std::string stats = Out("stats.log");
  ASSERT_TRUE(Convert(ShortTitle({{"vcodec", "mpeg4"}, {"an", ""}, {"vstats_file", stats}}), Out("out.mp4")));
  std::ifstream file(stats);
  ASSERT_TRUE(file) << stats;
  const std::regex line(
      R"(frame= +\d+ q= +\d+\.\d f_size= +\d+ s_size= +\d+kB time= \d+\.\d{3} br= +\d+\.\dkbits/s avg_br= +\d+\.\dkbits/s type= [IPB])");
  std::vector<std::string> lines;
  for (std::string text; std::getline(file, text);) lines.push_back(text);
  ASSERT_EQ(lines.size(), 50u);
  for (const std::string& text : lines) EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(lines.front().rfind("frame=     1 ", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("type= I"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.back().rfind("frame=    50 ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find("time= 1.960"), std::string::npos) << lines.back();

  // A file that cannot be written ends the run with its name.
  const std::string nowhere = Out("missing/stats.log");
  EXPECT_EQ(FailureOf(ShortTitle({{"vcodec", "mpeg4"}, {"vstats_file", nowhere}}), Out("nowhere.mp4")),
            "fopen fail: " + nowhere);
}

struct HeaderCase {
  const char* vglobal;  // empty: not set
  bool inExtradata;     // the stream's headers in the container's codec record
  bool beforeKeyFrames;  // the headers repeated in the key frames
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "vglobal=" << c.vglobal; }

class VideoHeadersTest : public OptionEffectsTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(VideoHeadersTest, VglobalPutsTheHeadersWhereItsBitsSay) {
  const HeaderCase& c = GetParam();
  OptionList options = {{"vcodec", "mpeg4"}, {"an", ""}};
  if (*c.vglobal) options.push_back({"vglobal", c.vglobal});
  // AVI asks for no global headers: by default they stay in the stream.
  const std::string output = Out("out.avi");
  ASSERT_TRUE(Convert(ShortTitle(options), output));
  const VideoPackets packets = ReadVideoPackets(output);
  ASSERT_GE(packets.first.size(), 4u);
  // An MPEG-4 stream's headers begin with the visual object sequence start code.
  const bool headersFirst = packets.first[0] == 0 && packets.first[1] == 0 && packets.first[2] == 1 &&
                            packets.first[3] == 0xB0;
  EXPECT_EQ(headersFirst, c.beforeKeyFrames);
  AVFormatContext* raw = nullptr;
  ASSERT_GE(avformat_open_input(&raw, output.c_str(), nullptr, nullptr), 0);
  Input ctx(raw);
  // As the file holds it (the stream-information pass would take it from the packets).
  EXPECT_EQ(raw->streams[0]->codecpar->extradata_size > 0, c.inExtradata);
}

INSTANTIATE_TEST_SUITE_P(Bits, VideoHeadersTest,
                         testing::Values(HeaderCase{"", false, true}, HeaderCase{"1", true, false},
                                         HeaderCase{"2", false, true}, HeaderCase{"3", true, true}));

// "vdt" (discard level of the video) makes the decoder leave pictures out:
// at 32 (non-key) only the groups' first pictures remain.
TEST_F(OptionEffectsTest, VideoDiscardLeavesOutTheNonKeyPictures) {
  const OptionList options = {{"vcodec", "mpeg4"}, {"an", ""}, {"vsync", "0"}};
  TitleJob job = ShortTitle(options);
  ASSERT_TRUE(Convert(job, Out("all.mp4")));
  EXPECT_EQ(ReadVideoPackets(Out("all.mp4")).count, 50);
  job.inputOptions = {{"vdt", "32"}};
  ASSERT_TRUE(Convert(job, Out("keys.mp4")));
  const int kept = ReadVideoPackets(Out("keys.mp4")).count;
  EXPECT_GE(kept, 4);
  EXPECT_LE(kept, 5);
}

// With a motion-estimation threshold the encoder keeps the source's picture
// types: the title's key pictures stay key pictures, though the encoder's
// own group would span the whole title.
TEST_F(OptionEffectsTest, MotionThresholdKeepsTheSourcesKeyPictures) {
  const OptionList options = {{"vcodec", "mpeg4"}, {"an", ""}, {"g", "300"}, {"sc_threshold", "1000000000"}};
  ASSERT_TRUE(Convert(ShortTitle(options), Out("own.mp4")));
  EXPECT_EQ(ReadVideoPackets(Out("own.mp4")).keys, 1);
  ASSERT_TRUE(Convert(ShortTitle(With(options, {{"me_threshold", "1"}})), Out("kept.mp4")));
  const VideoPackets kept = ReadVideoPackets(Out("kept.mp4"));
  EXPECT_EQ(kept.count, 50);
  EXPECT_GE(kept.keys, 4);
  EXPECT_LE(kept.keys, 5);
}

// "loop_input" plays the title again from its start whenever it ends, its
// times going on: 5 s of the 2 s title show its two seconds twice and the
// first once more, in order, and the sound runs on without a gap.
TEST_F(OptionEffectsTest, LoopedInputPlaysAgainFromItsStart) {
  TitleJob job = ShortTitle({{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"t", "5"}});
  job.inputOptions = {{"loop_input", ""}};
  ASSERT_TRUE(Convert(job, Out("looped.mp4")));
  const DecodedMedia media = DecodeFile(Out("looped.mp4"), 60);
  ASSERT_EQ(media.frames.size(), 125u);
  std::vector<FrameMark> marks;  // one per run of equal marks
  for (size_t i = 0; i < media.frames.size(); ++i) {
    if (i > 0) EXPECT_GT(media.frames[i].seconds, media.frames[i - 1].seconds) << "frame " << i;
    if (marks.empty() || !(marks.back() == media.frames[i].mark)) marks.push_back(media.frames[i].mark);
  }
  EXPECT_EQ(marks, (std::vector<FrameMark>{{1, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}}));
  EXPECT_NEAR(media.frames.back().seconds, 4.96, 0.01);
  ASSERT_GT(media.sampleRate, 0);
  EXPECT_NEAR(static_cast<double>(media.samples.size()) / media.sampleRate, 5, 0.05);
}

// The loop count of an animated GIF, as its NETSCAPE2.0 block holds it; -1
// when the file has none (it plays once).
int GifLoopCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string tag = "NETSCAPE2.0";
  const size_t at = bytes.find(tag);
  if (at == std::string::npos || at + tag.size() + 4 > bytes.size()) return -1;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + tag.size() + i]); };
  EXPECT_EQ(byte(0), 3);  // sub-block length
  EXPECT_EQ(byte(1), 1);  // loop sub-block
  return byte(2) | byte(3) << 8;
}

struct LoopOutputCase {
  const char* name;
  const char* value;  // nullptr: not set
  int loopCount;      // in the file; -1: no loop block
};

void PrintTo(const LoopOutputCase& c, std::ostream* os) { *os << c.name; }

class LoopOutputTest : public OptionEffectsTest, public testing::WithParamInterface<LoopOutputCase> {};

// "loop_output" is the animation's loop count: unset it plays once, 0 for ever.
TEST_P(LoopOutputTest, GifCarriesTheLoopCount) {
  OptionList options = {{"an", ""}, {"s", "64x48"}, {"r", "5"}, {"t", "0.6"}};
  if (GetParam().value != nullptr) options.emplace_back("loop_output", GetParam().value);
  ASSERT_TRUE(Convert(ShortTitle(options), Out("out.gif")));
  EXPECT_EQ(GifLoopCount(Out("out.gif")), GetParam().loopCount);
  EXPECT_GT(DecodeFile(Out("out.gif"), 60).frames.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Counts, LoopOutputTest,
                         testing::Values(LoopOutputCase{"unset", nullptr, -1}, LoopOutputCase{"for_ever", "0", 0},
                                         LoopOutputCase{"three_more", "3", 3}),
                         [](const testing::TestParamInfo<LoopOutputCase>& info) { return std::string(info.param.name); });

// Engine lines through the log sink while it is at info level, as a program
// with an OnLog handler sees them.
class SinkLines {
 public:
  SinkLines() {
    FFLogger().Install();
    FFLogger().SetLogLevel(TLogLevel::llInfo);
    FFLogger().SetTriggerEventInMainThread(false);
    FFLogger().SetOnLog([this](TFFLogger*, std::thread::id, TLogLevel level, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, text});
    });
  }
  ~SinkLines() {
    FFLogger().SetOnLog({});
    FFLogger().SetTriggerEventInMainThread(true);
  }
  std::vector<std::pair<TLogLevel, std::string>> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The position of the first line that contains `part` (-1: none).
  int Find(const std::string& part) const {
    const auto lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].second.find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<TLogLevel, std::string>> lines_;
};

TEST_F(OptionEffectsTest, VerboseEngineLinesReachTheSinkAtInfoLevel) {
  SinkLines sink;
  ASSERT_TRUE(Convert(ShortTitle({{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"qscale", "5"}, {"qphist", "1"}}),
                      Out("out.mp4")));
  const auto lines = sink.Lines();
  const int mapping = sink.Find("Stream mapping:");
  ASSERT_GE(mapping, 0);
  EXPECT_EQ(lines[mapping].first, TLogLevel::llVerbose);
  ASSERT_LT(mapping + 2, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[mapping + 1].second, "  Stream #0.1 -> #0.0 (Video)");
  EXPECT_EQ(lines[mapping + 2].second, "  Stream #0.2 -> #0.1 (Audio)");

  // Progress lines (no progress callback here) with the quantiser histogram:
  // every picture at quantiser 5, so only that digit counts.
  const std::regex progress(R"(frame= *\d+ fps= *\d+ q=5\.0 ([0-9A-F]{32}) size=.*)");
  std::string digits;  // of the last progress line
  for (const auto& [level, text] : lines) {
    std::smatch match;
    if (!std::regex_match(text, match, progress)) continue;
    EXPECT_EQ(level, TLogLevel::llVerbose);
    digits = match[1];
  }
  ASSERT_FALSE(digits.empty()) << "no progress line with a histogram";
  EXPECT_NE(digits[5], '0') << digits;
  EXPECT_EQ(digits.substr(0, 5) + digits.substr(6), std::string(31, '0')) << digits;
}

// With the PSNR flag each progress line once a picture is coded tells the
// last picture's PSNR per plane and in all; the final one that of every picture.
TEST_F(OptionEffectsTest, PsnrFlagPutsThePsnrFiguresOnTheProgressLine) {
  SinkLines sink;
  // A noisy title: flat pictures are coded without error (100 dB).
  TitleJob job;
  job.disc = "pal_interlaced";
  job.param = Param(2, 0, 99, 0x80, 0);
  job.outputOptions = {{"vcodec", "mpeg4"}, {"an", ""}, {"psnr", ""}};
  ASSERT_TRUE(Convert(job, Out("out.mp4")));
  const std::regex progress(
      R"(frame= *\d+ fps= *\d+ q=\d+\.\d PSNR=Y:(\d+\.\d\d) U:(\d+\.\d\d) V:(\d+\.\d\d) \*:(\d+\.\d\d) size=.*)");
  std::string last;  // progress line
  for (const auto& [level, text] : sink.Lines()) {
    if (text.rfind("frame=", 0) == 0) last = text;
    std::smatch match;
    if (text.find("PSNR=") == std::string::npos) continue;
    ASSERT_TRUE(std::regex_match(text, match, progress)) << text;
    for (int figure = 1; figure <= 4; ++figure) {
      EXPECT_GT(std::stod(match[figure]), 10.0) << text;
      EXPECT_LT(std::stod(match[figure]), 60.0) << text;
    }
  }
  EXPECT_TRUE(std::regex_match(last, progress)) << last;
}

// Each picture's quantiser as an MPEG decoder reports it, in decoding order.
std::vector<double> PictureQuantisers(const std::string& path) {
  std::vector<double> quantisers;
  const BestStream best = OpenBestStream(path, AVMEDIA_TYPE_VIDEO);
  const int video = best.index;
  AVFormatContext* raw = best.input.get();
  const AVCodec* codec = video < 0 ? nullptr : avcodec_find_decoder(raw->streams[video]->codecpar->codec_id);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (video < 0 || avcodec_parameters_to_context(decoder.get(), raw->streams[video]->codecpar) < 0) {
    ADD_FAILURE() << "no video in " << path;
    return quantisers;
  }
  decoder->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return quantisers;
  PacketPtr packet = NewPacket();
  FramePtr frame = NewFrame();
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      const AVFrameSideData* data = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_VIDEO_ENC_PARAMS);
      auto* params = data ? reinterpret_cast<AVVideoEncParams*>(data->data) : nullptr;
      double sum = 0;
      for (unsigned i = 0; params && i < params->nb_blocks; ++i)
        sum += params->qp + av_video_enc_params_block(params, i)->delta_qp;
      quantisers.push_back(params && params->nb_blocks ? sum / params->nb_blocks : 0);
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == video && avcodec_send_packet(decoder.get(), packet.get()) >= 0) receive();
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return quantisers;
}

// "sameq" codes every picture at the quantiser of its source picture: a
// noisy title's pictures come at several.
TEST_F(OptionEffectsTest, SameQualityKeepsEachSourcePicturesQuantiser) {
  TitleJob job;
  job.disc = "pal_interlaced";
  job.param = Param(2, 0, 99, 0x80, 0);
  job.outputOptions = {{"vcodec", "copy"}, {"an", ""}};
  ASSERT_TRUE(Convert(job, Out("source.mpg")));
  job.outputOptions = {{"vcodec", "mpeg2video"}, {"an", ""}, {"sameq", ""}};
  ASSERT_TRUE(Convert(job, Out("sameq.mpg")));
  const std::vector<double> source = PictureQuantisers(Out("source.mpg"));
  ASSERT_EQ(source.size(), 50u);
  ASSERT_GT(std::set<double>(source.begin(), source.end()).size(), 2u) << "the source's pictures share a quantiser";
  EXPECT_EQ(PictureQuantisers(Out("sameq.mpg")), source);
}

// An encoder that cannot be opened is named after the stream mapping, so the
// stream in its text can be looked up there.
TEST_F(OptionEffectsTest, EncoderOpenErrorFollowsTheStreamMapping) {
  SinkLines sink;
  // MPEG-4 cannot count in more than 65535 ticks a second.
  const std::string text = FailureOf(ShortTitle({{"vcodec", "mpeg4"}, {"an", ""}, {"r", "100000"}, {"force_fps", ""}}),
                                     Out("out.mp4"));
  EXPECT_EQ(text.rfind("Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters", 0),
            0u)
      << text;
  const int mapping = sink.Find("  Stream #0.1 -> #0.0 (Video)");
  const int error = sink.Find("Error while opening encoder for output stream #0.0 (Video)");
  ASSERT_GE(mapping, 0);
  ASSERT_GE(error, 0);
  EXPECT_LT(mapping, error);
  EXPECT_EQ(sink.Lines()[error].first, TLogLevel::llError);
}

// A failure of the set-up reaches the log once, at error level, after a line
// that gives its cause: FFmpeg's error and the stream or file it concerns.
struct SetUpFailureCase {
  const char* name;
  OptionList options;
  const char* failure;  // the run's text starts so
  const char* cause;    // and the cause line so
};

class SetUpFailureTest : public OptionEffectsTest, public testing::WithParamInterface<SetUpFailureCase> {};

TEST_P(SetUpFailureTest, IsLoggedOnceAfterItsCause) {
  SinkLines sink;
  const std::string text = FailureOf(ShortTitle(GetParam().options), Out("out.mp4"));
  EXPECT_EQ(text.rfind(GetParam().failure, 0), 0u) << text;
  const auto lines = sink.Lines();
  int written = 0, failureAt = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].second != text) continue;
    ++written;
    failureAt = static_cast<int>(i);
    EXPECT_EQ(lines[i].first, TLogLevel::llError);
  }
  EXPECT_EQ(written, 1);
  const int causeAt = sink.Find(GetParam().cause);
  ASSERT_GE(causeAt, 0) << "no line with " << GetParam().cause;
  EXPECT_LT(causeAt, failureAt);
  EXPECT_EQ(lines[causeAt].first, TLogLevel::llError);
  // The cause ends in FFmpeg's words for the error.
  EXPECT_GT(lines[causeAt].second.size(), std::string(GetParam().cause).size()) << lines[causeAt].second;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SetUpFailureTest,
    testing::Values(
        // MPEG-4 cannot count in more than 65535 ticks a second.
        SetUpFailureCase{"encoderOpen",
                         {{"vcodec", "mpeg4"}, {"an", ""}, {"r", "100000"}, {"force_fps", ""}},
                         "Error while opening encoder for output stream #0.0 (Video) - maybe",
                         "Cannot open the mpeg4 encoder for output stream #0.0 (Video): "},
        // The MP4 muxer takes FLAC only when told it is experimental.
        SetUpFailureCase{"header",
                         {{"vcodec", "mpeg4"}, {"acodec", "flac"}},
                         "Could not write header for output file #0 (incorrect codec parameters ?)",
                         "out.mp4: "}),
    [](const testing::TestParamInfo<SetUpFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
