// Every profile on every shape a disc's title can have, converted by
// kestrix-cli with the installed settings: the run's exit status, and from
// each file what a player shows: how long picture and sound last, where the
// sound's sync marks fall against the picture's, the pixel shape and the
// channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "engine/support/av_holders.h"
#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/tones.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// A title of the matrix discs (tests/fixtures/discs/matrix_*.json).
struct Shape {
  const char* name;
  const char* disc;
  int title;  // 1-based
  double seconds;
  bool sound = true;
  int channels = 2;  // of its sound on the disc
};

const std::vector<Shape> kShapes = {
    {"pal 16:9 mp2", "matrix_pal", 1, 3},      {"late sound", "matrix_pal", 2, 3},
    {"ac3 5.1", "matrix_pal", 3, 3, true, 6},           {"3 cells", "matrix_pal", 4, 4.5},
    {"interlaced", "matrix_pal", 5, 3},        {"no sound", "matrix_pal", 6, 3, false},
    {"ntsc 4:3 lpcm", "matrix_ntsc", 1, 3},
};

struct Profile {
  int code;
  bool video;
  bool squarePixels;  // a frame size of its own, shown with square pixels
  // The sound of AVI has no time of its own: a player starts it with the picture.
  bool soundFromZero = false;
  bool copiesSound = false;  // keeps the disc's channels
};

const std::vector<Profile> kProfiles = {
    {0, true, true},     {1, true, true},     {2, true, true},     {100, true, true},  {101, true, false},
    {102, true, true},   {103, true, true},   {104, true, true, true}, {105, true, true},
    {106, true, true, true}, {107, true, true, true}, {108, true, false},  {109, true, false},
    {200, false, false}, {201, false, false}, {202, false, false}, {203, false, false}, {204, false, false},
    {205, false, false}, {206, false, false},
    // Today's players: phone/tablet, TV, H.265, AV1, and the copy of every stream.
    {300, true, true},   {301, true, true},   {302, true, false},  {303, true, true},
    {304, true, false, false, true},
};

constexpr double kLengthTolerance = 0.25;
// The sound may lead the picture by this much and lag it by the other.
constexpr double kSoundEarly = 0.045, kSoundLate = 0.100;

struct Played {
  double pictureSeconds = 0, soundSeconds = 0;
  int channels = 0;
  AVRational sar{0, 1};
  double chaptersEnd = 0;  // where the last chapter ends; 0: no chapters
  std::vector<double> offsets;  // sound minus picture at each whole second, as a player shows them
};

// When the first decoded sound begins, from the start of its stream: later
// than 0 when the decoder keeps its first packets to itself (WMA), which a
// player places at their own times.
double FirstSoundSeconds(AVFormatContext& ctx) {
  const int index = av_find_best_stream(&ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return 0;
  const AVStream& stream = *ctx.streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return 0;
  const PacketPtr packet = NewPacket();
  const FramePtr frame = NewFrame();
  while (av_read_frame(&ctx, packet.get()) >= 0) {
    const bool sent = packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0;
    av_packet_unref(packet.get());
    if (sent && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      const int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
      return frame->best_effort_timestamp == AV_NOPTS_VALUE
                 ? 0
                 : std::max(0.0, (frame->best_effort_timestamp - start) * av_q2d(stream.time_base));
    }
  }
  return 0;
}

// Where the picture and the sound of a file are, as a player places them.
Played Play(const std::string& path, bool soundFromZero) {
  Played played;
  const DecodedMedia media = DecodeFile(path, 60);
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return played;
  Input ctx(raw);
  avformat_find_stream_info(raw, nullptr);
  double videoStart = 0, audioStart = 0, frameSeconds = 0;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream& stream = *raw->streams[i];
    const double start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time * av_q2d(stream.time_base);
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      videoStart = start;
      played.sar = av_guess_sample_aspect_ratio(raw, raw->streams[i], nullptr);
      frameSeconds = av_q2d(av_inv_q(av_guess_frame_rate(raw, raw->streams[i], nullptr)));
    } else if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      audioStart = soundFromZero ? 0 : start;
      played.channels = stream.codecpar->ch_layout.nb_channels;
    }
  }
  for (unsigned i = 0; i < raw->nb_chapters; ++i)
    played.chaptersEnd = std::max(played.chaptersEnd, raw->chapters[i]->end * av_q2d(raw->chapters[i]->time_base));
  if (!soundFromZero) audioStart += FirstSoundSeconds(*raw);
  if (!media.frames.empty()) played.pictureSeconds = media.frames.back().seconds + frameSeconds;
  if (media.sampleRate > 0) played.soundSeconds = media.samples.size() / static_cast<double>(media.sampleRate);
  if (media.frames.empty() || media.sampleRate == 0) return played;
  // Each whole second the picture's mark changes and the sound falls silent.
  const std::vector<double> silences = SilenceStarts(media.samples.data(), media.samples.size(), media.sampleRate, 0.05);
  for (int second = 1; second + 0.5 < played.pictureSeconds; ++second) {
    double pictureAt = -1;
    for (const DecodedFrame& frame : media.frames)
      if (frame.mark.second >= second) {
        pictureAt = videoStart + frame.seconds;
        break;
      }
    double soundAt = -1;
    for (double silence : silences)
      if (soundAt < 0 || std::abs(audioStart + silence - pictureAt) < std::abs(soundAt - pictureAt))
        soundAt = audioStart + silence;
    if (pictureAt >= 0 && soundAt >= 0) played.offsets.push_back(soundAt - pictureAt);
  }
  return played;
}

// The file of 1-based title `title` in `folder`, empty when there is none.
std::string FileOfTitle(const std::string& folder, int title) {
  const std::string prefix = "DVD Title " + std::to_string(title) + "_";
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
  return {};
}

// What the table shows per profile and shape; filled as the cases run.
std::map<int, std::map<std::string, std::string>> gCells;
std::map<int, std::string> gLateSoundOffsets;

std::string Milliseconds(const std::vector<double>& offsets) {
  std::ostringstream text;
  for (double offset : offsets) text << (text.tellp() > 0 ? " " : "") << std::lround(offset * 1000);
  return text.str();
}

class ProfileMatrixTest : public testing::TestWithParam<Profile> {
 protected:
  static void TearDownTestSuite() {
    std::printf("\nprofile");
    for (const Shape& shape : kShapes) std::printf(" | %s", shape.name);
    std::printf("\n");
    for (const auto& [code, cells] : gCells) {
      std::printf("%7d", code);
      for (const Shape& shape : kShapes) std::printf(" | %s", cells.count(shape.name) ? cells.at(shape.name).c_str() : "-");
      std::printf("\n");
    }
    std::printf("\nsync offsets (ms, sound after picture) on the late-sound title:\n");
    for (const auto& [code, offsets] : gLateSoundOffsets) std::printf("%7d: %s\n", code, offsets.c_str());
  }
};

TEST_P(ProfileMatrixTest, EveryShapeComesOutWholeAndInSync) {
  const Profile& profile = GetParam();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(testing::Message() << "profile " << profile.code << ", " << shape.name);
    const CliProgram cli("profile_matrix_" + std::to_string(profile.code) + "_" + shape.disc + "_" +
                         std::to_string(shape.title));
    fs::remove_all(cli.Out());
    const ProgramResult result = cli.Run({"convert", DiscFolder(shape.disc), "--title", std::to_string(shape.title),
                                          "--profile", std::to_string(profile.code), "--out", cli.Out()});
    const std::string file = FileOfTitle(cli.Out(), shape.title);
    if (!profile.video && !shape.sound) {
      // Nothing to convert: a refusal that names the title, and no file.
      EXPECT_NE(result.exitCode, 0) << result.output;
      EXPECT_NE(result.output.find("DVD Title " + std::to_string(shape.title) + " could not be converted"),
                std::string::npos)
          << result.output;
      EXPECT_TRUE(file.empty()) << file;
      gCells[profile.code][shape.name] = result.exitCode != 0 && file.empty() ? "refused" : "not refused";
      continue;
    }
    std::vector<std::string> faults;
    const auto check = [&](bool holds, const std::string& fault) {
      EXPECT_TRUE(holds) << fault;
      if (!holds) faults.push_back(fault);
    };
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (result.exitCode != 0) faults.push_back("exit " + std::to_string(result.exitCode));
    check(!file.empty(), "no file");
    if (!file.empty()) {
      const Played played = Play(file, profile.soundFromZero);
      char text[64];
      if (profile.video) {
        std::snprintf(text, sizeof text, "picture %.2f s", played.pictureSeconds);
        check(std::abs(played.pictureSeconds - shape.seconds) <= kLengthTolerance, text);
        if (profile.squarePixels) check(played.sar.num == played.sar.den, "SAR not 1:1");
        // The program chain may claim more than the cells hold: MP4's chapter track ends with the picture.
        std::snprintf(text, sizeof text, "chapters to %.3f s", played.chaptersEnd);
        if (fs::path(file).extension() == ".mp4") check(played.chaptersEnd <= played.pictureSeconds + 0.002, text);
      }
      if (shape.sound) {
        std::snprintf(text, sizeof text, "sound %.2f s", played.soundSeconds);
        check(std::abs(played.soundSeconds - shape.seconds) <= kLengthTolerance, text);
        check(played.channels == (profile.copiesSound ? shape.channels : 2),
              std::to_string(played.channels) + " channels");
      } else {
        check(played.channels == 0, "sound from nowhere");
      }
      if (profile.video && shape.sound) {
        check(!played.offsets.empty(), "no sync marks");
        for (double offset : played.offsets)
          check(offset >= -kSoundEarly && offset <= kSoundLate, "sync " + Milliseconds({offset}) + " ms");
        if (shape.title == 2 && std::string(shape.disc) == "matrix_pal")
          gLateSoundOffsets[profile.code] = Milliseconds(played.offsets);
      }
    }
    std::string cell = faults.empty() ? "ok" : faults.front();
    for (size_t i = 1; i < faults.size(); ++i) cell += ", " + faults[i];
    gCells[profile.code][shape.name] = cell;
  }
}

// "as source" channels on a 5.1 title whose tone sounds in the centre only:
// encoders that take no more than stereo get stereo, downmixed with the centre.
class AsSourceChannelsTest : public testing::TestWithParam<int> {};

TEST_P(AsSourceChannelsTest, FiveOneBecomesStereoWithTheCentre) {
  const int code = GetParam();
  const CliProgram cli("as_source_channels_" + std::to_string(code));
  fs::remove_all(cli.Out());
  ASSERT_EQ(cli.Run({"profiles"}).exitCode, 0);  // puts the settings file in place
  WriteString(cli.SettingsIni(), FormatSection(code), "paraChannel", "as source");
  const ProgramResult result = cli.Run(
      {"convert", DiscFolder("matrix_pal"), "--title", "3", "--profile", std::to_string(code), "--out", cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string file = FileOfTitle(cli.Out(), 3);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(Play(file, false).channels, 2);
  const DecodedMedia media = DecodeFile(file, 60);
  EXPECT_EQ(ToneOf(media), 440);
}

// MPEG-1, AVI, WMV, MP3, WMA.
INSTANTIATE_TEST_SUITE_P(StereoEncoders, AsSourceChannelsTest, testing::Values(100, 104, 105, 200, 203));

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileMatrixTest, testing::ValuesIn(kProfiles),
                         [](const testing::TestParamInfo<Profile>& info) { return std::to_string(info.param.code); });

}  // namespace
}  // namespace kx::test
