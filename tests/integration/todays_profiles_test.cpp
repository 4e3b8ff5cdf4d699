// The profiles for today's players, converted by kestrix-cli and read back
// as a player and ffprobe see them: the copy of a title of three separately
// encoded cells keeps every track with its language, the chapters, one
// continuous clock and the sync of sound and picture; the encoded profiles
// give the title's display shape (at square pixels where they promise it),
// an MP4 index before the pictures, and their channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/support/av_holders.h"
#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/run_program.h"
#include "support/tones.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCopyCode = 304;
constexpr double kTitleSeconds = 6;

std::string OnlyFile(const CliProgram& cli) {
  const auto files = cli.OutputFiles();
  return files.size() == 1 ? cli.Out() + "/" + files.begin()->first : std::string();
}

std::string Language(const AVStream& stream) {
  const AVDictionaryEntry* entry = av_dict_get(stream.metadata, "language", nullptr, 0);
  return entry ? entry->value : "";
}

struct Track {
  AVMediaType type;
  AVCodecID codec;
  std::string language;
  bool isDefault;
  std::vector<double> packetSeconds;  // presentation times, from the file's start
  std::vector<double> packetEnds;     // presentation time + duration
};

// Every stream of a file with the times of its packets.
std::vector<Track> ReadTracks(const std::string& path, std::vector<std::pair<double, std::string>>& chapters) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {};
  Input ctx(raw);
  avformat_find_stream_info(raw, nullptr);
  std::vector<Track> tracks;
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream& stream = *raw->streams[i];
    tracks.push_back({stream.codecpar->codec_type, stream.codecpar->codec_id, Language(stream),
                      (stream.disposition & AV_DISPOSITION_DEFAULT) != 0, {}, {}});
  }
  for (unsigned c = 0; c < raw->nb_chapters; ++c) {
    const AVChapter& chapter = *raw->chapters[c];
    const AVDictionaryEntry* title = av_dict_get(chapter.metadata, "title", nullptr, 0);
    chapters.emplace_back(chapter.start * av_q2d(chapter.time_base), title ? title->value : "");
  }
  const PacketPtr packet = NewPacket();
  while (av_read_frame(raw, packet.get()) >= 0) {
    const AVStream& stream = *raw->streams[packet->stream_index];
    if (packet->pts != AV_NOPTS_VALUE) {
      const double at = packet->pts * av_q2d(stream.time_base);
      tracks[packet->stream_index].packetSeconds.push_back(at);
      tracks[packet->stream_index].packetEnds.push_back(at + packet->duration * av_q2d(stream.time_base));
    }
    av_packet_unref(packet.get());
  }
  return tracks;
}

// The largest gap between one packet's end and the next one's start.
double LargestGap(const Track& track) {
  std::vector<std::pair<double, double>> spans;
  for (size_t i = 0; i < track.packetSeconds.size(); ++i) spans.emplace_back(track.packetSeconds[i], track.packetEnds[i]);
  std::sort(spans.begin(), spans.end());
  double gap = 0;
  for (size_t i = 1; i < spans.size(); ++i) gap = std::max(gap, spans[i].first - spans[i - 1].second);
  return gap;
}

// Sound minus picture at each whole second of the title, from the picture
// marks and the silences of the file's `n`th sound track (0-based), taken out
// with the picture into a file of its own.
std::vector<double> SyncOffsets(const std::string& path, int n) {
  const std::string pair = path + ".sound" + std::to_string(n) + ".mkv";
  const ProgramResult split = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:v", "-map",
                                          "0:a:" + std::to_string(n), "-c", "copy", pair});
  if (split.exitCode != 0) return {};
  const DecodedMedia media = DecodeFile(pair, 60);
  std::vector<double> offsets;
  if (media.frames.empty() || media.sampleRate == 0) return offsets;
  const std::vector<double> silences = SilenceStarts(media.samples.data(), media.samples.size(), media.sampleRate, 0.05);
  for (int second = 1; second < kTitleSeconds; ++second) {
    double pictureAt = -1;
    for (const DecodedFrame& frame : media.frames)
      if (frame.mark.second >= second) {
        pictureAt = frame.seconds;
        break;
      }
    double soundAt = -1;
    for (double silence : silences)
      if (soundAt < 0 || std::abs(silence - pictureAt) < std::abs(soundAt - pictureAt)) soundAt = silence;
    if (pictureAt >= 0 && soundAt >= 0) offsets.push_back(soundAt - pictureAt);
  }
  return offsets;
}

// copy_cells: three cells encoded on their own (clocks restarting), AC-3
// English and MPEG German sound, English and French subtitles whose cues lie
// in all three cells, a chapter per cell.
TEST(MkvCopy, KeepsEveryTrackLanguageAndChapterOnOneClock) {
  const CliProgram cli("mkv_copy_cells");
  fs::remove_all(cli.Out());
  const auto started = std::chrono::steady_clock::now();
  const ProgramResult result = cli.Run({"convert", DiscFolder("copy_cells"), "--title", "1", "--profile",
                                        std::to_string(kCopyCode), "--out", cli.Out()});
  const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string file = OnlyFile(cli);
  ASSERT_EQ(fs::path(file).extension(), ".mkv") << file;
  // The speed is reported, not asserted: a loaded machine says nothing about the program.
  std::printf("MKV copy: %.1f s of title in %.2f s (whole program run): %.0fx real time\n", kTitleSeconds, runSeconds,
              kTitleSeconds / runSeconds);

  std::vector<std::pair<double, std::string>> chapters;
  const std::vector<Track> tracks = ReadTracks(file, chapters);
  std::vector<std::string> kinds;
  for (const Track& track : tracks)
    kinds.push_back(std::string(avcodec_get_name(track.codec)) + "/" + track.language + (track.isDefault ? "*" : ""));
  // The tracks chosen in the title's row (the first of each kind) come
  // first and are the default ones.
  EXPECT_EQ(kinds, (std::vector<std::string>{"mpeg2video/", "ac3/eng*", "dvd_subtitle/eng*", "mp2/ger",
                                             "dvd_subtitle/fre"}));

  ASSERT_EQ(chapters.size(), 3u);
  for (size_t c = 0; c < chapters.size(); ++c) {
    EXPECT_NEAR(chapters[c].first, 2.0 * c, 0.05) << c;
    EXPECT_EQ(chapters[c].second, "Chapter " + std::to_string(c + 1));
  }

  // One clock: the pictures and both sound tracks run without gaps across the
  // cells, and each subtitle shows at its cue's time in the title.
  ASSERT_GE(tracks.size(), 5u);
  const double start = *std::min_element(tracks[0].packetSeconds.begin(), tracks[0].packetSeconds.end());
  for (int t : {0, 1, 3}) {
    SCOPED_TRACE(kinds[t]);
    ASSERT_FALSE(tracks[t].packetSeconds.empty());
    EXPECT_LT(LargestGap(tracks[t]), 0.045);
    const double last = *std::max_element(tracks[t].packetEnds.begin(), tracks[t].packetEnds.end());
    EXPECT_NEAR(last - start, kTitleSeconds, 0.1);
  }
  const std::vector<std::vector<double>> cues = {{0.5, 2.5, 4.5}, {1, 5}};
  for (int s = 0; s < 2; ++s) {
    const Track& track = tracks[s == 0 ? 2 : 4];
    SCOPED_TRACE(kinds[s == 0 ? 2 : 4]);
    ASSERT_EQ(track.packetSeconds.size(), cues[s].size());
    for (size_t i = 0; i < cues[s].size(); ++i) EXPECT_NEAR(track.packetSeconds[i] - start, cues[s][i], 0.05) << i;
  }

  // Each sound track against the picture, at every sync mark.
  for (int n : {0, 1}) {
    SCOPED_TRACE("sound track " + std::to_string(n));
    const std::vector<double> offsets = SyncOffsets(file, n);
    EXPECT_GE(offsets.size(), 4u);
    for (double offset : offsets) EXPECT_LT(std::abs(offset), 0.040) << offset;
    std::printf("sync offsets of sound track %d (ms):", n);
    for (double offset : offsets) std::printf(" %.0f", offset * 1000);
    std::printf("\n");
  }
}

// What ffprobe says of one output.
struct Probed {
  int width = 0, height = 0;
  std::string sar, dar;
  int channels = 0;
  std::string text;
};

Probed Probe(const std::string& file) {
  Probed probed;
  const ProgramResult result =
      RunProgram({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_type,width,height,sample_aspect_ratio,"
                  "display_aspect_ratio,channels", "-of", "default=noprint_wrappers=1", file});
  probed.text = result.output;
  std::map<std::string, std::string> values;
  size_t begin = 0;
  std::string type;
  while (begin < result.output.size()) {
    const size_t end = result.output.find('\n', begin);
    const std::string line = result.output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    begin = end == std::string::npos ? result.output.size() : end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "codec_type") type = value;
    if (type == "video" && key == "width") probed.width = std::stoi(value);
    if (type == "video" && key == "height") probed.height = std::stoi(value);
    if (type == "video" && key == "sample_aspect_ratio") probed.sar = value;
    if (type == "video" && key == "display_aspect_ratio") probed.dar = value;
    if (type == "audio" && key == "channels" && probed.channels == 0) probed.channels = std::stoi(value);
  }
  return probed;
}

// The top-level boxes of an MP4 file, in file order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
  std::vector<std::string> boxes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return boxes;
  unsigned char header[16];
  long long at = 0;
  while (std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 && std::fread(header, 1, 8, file) == 8) {
    unsigned long long size = (0ULL + header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
    if (size == 1 && std::fread(header + 8, 1, 8, file) == 8) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
    }
    boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    if (size < 8) break;
    at += static_cast<long long>(size);
  }
  std::fclose(file);
  return boxes;
}

struct ShapeCase {
  const char* name;
  const char* disc;
  int title;
  int code;
  const char* size;      // "WxH" ffprobe must report
  const char* dar;       // display aspect ratio
  bool squarePixels;
  int channels;
};

class TodaysProfileOutputTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(TodaysProfileOutputTest, ShowsTheTitlesShape) {
  const ShapeCase& c = GetParam();
  const CliProgram cli(std::string("todays_output_") + c.name);
  fs::remove_all(cli.Out());
  const ProgramResult result = cli.Run({"convert", DiscFolder(c.disc), "--title", std::to_string(c.title), "--profile",
                                        std::to_string(c.code), "--out", cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string file = OnlyFile(cli);
  ASSERT_FALSE(file.empty());
  const Probed probed = Probe(file);
  std::printf("%s: %s", c.name, probed.text.c_str());
  EXPECT_EQ(std::to_string(probed.width) + "x" + std::to_string(probed.height), c.size);
  EXPECT_EQ(probed.dar, c.dar);
  if (c.squarePixels) {
    EXPECT_EQ(probed.sar, "1:1");
  }
  EXPECT_EQ(probed.channels, c.channels);
  if (fs::path(file).extension() == ".mp4") {
    // "+faststart": the index (moov) comes before the pictures (mdat).
    const std::vector<std::string> boxes = TopLevelBoxes(file);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin());
  }
}

// matrix_pal: title 1 is 16:9, title 2 4:3 (both 720x576), title 3 has 5.1
// sound; matrix_ntsc title 1 is 4:3 (720x480) with LPCM.
INSTANTIATE_TEST_SUITE_P(
    Installed, TodaysProfileOutputTest,
    testing::Values(ShapeCase{"phone_pal_wide", "matrix_pal", 1, 300, "854x480", "427:240", true, 2},
                    ShapeCase{"phone_pal_43", "matrix_pal", 2, 300, "640x480", "4:3", true, 2},
                    ShapeCase{"phone_ntsc_43", "matrix_ntsc", 1, 300, "640x480", "4:3", true, 2},
                    ShapeCase{"tv_pal_wide", "matrix_pal", 1, 301, "1024x576", "16:9", true, 2},
                    ShapeCase{"tv_pal_43", "matrix_pal", 2, 301, "768x576", "4:3", true, 2},
                    ShapeCase{"h265_pal_wide", "matrix_pal", 1, 302, "720x576", "16:9", false, 2},
                    ShapeCase{"av1_ntsc_43", "matrix_ntsc", 1, 303, "640x480", "4:3", true, 2},
                    // The copy keeps the disc's storage and shape, and the 5.1 sound as it is.
                    ShapeCase{"copy_pal_wide_51", "matrix_pal", 3, 304, "720x576", "16:9", false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
