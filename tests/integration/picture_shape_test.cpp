// What a player shows of converted titles: every profile's frame, its pixel
// shape and the picture area inside the bars for anamorphic 16:9 and
// non-square 4:3 titles of both standards; interlaced titles come out
// without combs, progressive ones untouched. The conversions run through
// kestrix-cli, so the settings file, the option builder and the engine are
// all on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/run_program.h"
#include "support/test_env.h"

namespace kx {
namespace {

// The program with the installed settings in place.
class Cli : public test::CliProgram {
 public:
  explicit Cli(const std::string& name) : CliProgram("shape_" + name) { EXPECT_EQ(Run({"profiles"}).exitCode, 0); }
  void Set(int code, const char* key, const char* value) const {
    WriteString(SettingsIni(), FormatSection(code), key, value);
  }
  // Converts titles of a disc with a profile into a folder of its own;
  // answers the output file of each title.
  std::vector<std::string> Convert(const std::string& disc, const std::vector<int>& titles, int code,
                                   const std::string& trim) const {
    const std::string out = Out() + std::to_string(++runs_);
    std::vector<std::string> args = {"convert", test::DiscFolder(disc), "--profile", std::to_string(code),
                                     "--out", out};
    for (int title : titles) args.insert(args.end(), {"--title", std::to_string(title)});
    if (!trim.empty()) args.insert(args.end(), {"--trim", trim});
    const test::ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string ext = ReadString(InstalledIniPath(kFormatIniFile), FormatSection(code), "FileExt", "");
    std::vector<std::string> files;
    for (int title : titles) files.push_back(out + "/DVD Title " + std::to_string(title) + "_(new)." + ext);
    return files;
  }

 private:
  mutable int runs_ = 0;
};

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

// The first video stream's stored size and sample aspect, as a player reads them.
struct FrameGeometry {
  int width = 0, height = 0;
  AVRational sar{0, 1};
};

FrameGeometry ProbeFrame(const std::string& file) {
  FrameGeometry geometry;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) != 0) {
    ADD_FAILURE() << "cannot open " << file;
    return geometry;
  }
  std::unique_ptr<AVFormatContext, InputCloser> probed(raw);
  EXPECT_GE(avformat_find_stream_info(raw, nullptr), 0);
  const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    ADD_FAILURE() << "no video in " << file;
    return geometry;
  }
  AVStream* stream = raw->streams[index];
  geometry.width = stream->codecpar->width;
  geometry.height = stream->codecpar->height;
  geometry.sar = av_guess_sample_aspect_ratio(raw, stream, nullptr);
  if (geometry.sar.num <= 0) geometry.sar = {1, 1};
  return geometry;
}

// ffmpeg's verdict on a file through one analysing filter: its log text.
std::string FilterLog(const std::string& file, const std::string& filter) {
  const test::ProgramResult result =
      test::RunProgram({"ffmpeg", "-hide_banner", "-nostdin", "-i", file, "-an", "-vf", filter, "-f", "null", "-"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

// The picture area inside the bars (cropdetect over the whole file).
std::pair<int, int> PictureArea(const std::string& file) {
  const std::string log = FilterLog(file, "cropdetect=limit=24:round=2:reset=0");
  const std::regex crop(R"(crop=(\d+):(\d+):\d+:\d+)");
  std::pair<int, int> area{0, 0};
  for (auto it = std::sregex_iterator(log.begin(), log.end(), crop); it != std::sregex_iterator(); ++it)
    area = {std::stoi((*it)[1]), std::stoi((*it)[2])};
  return area;
}

// The share of frames that idet's multi-frame detection judges progressive.
double ProgressiveShare(const std::string& file) {
  const std::string log = FilterLog(file, "idet");
  std::smatch m;
  const std::regex verdict(
      R"(Multi frame detection: TFF:\s*(\d+) BFF:\s*(\d+) Progressive:\s*(\d+) Undetermined:\s*(\d+))");
  if (!std::regex_search(log, m, verdict)) {
    ADD_FAILURE() << log;
    return -1;
  }
  const double progressive = std::stod(m[3]);
  const double total = std::stod(m[1]) + std::stod(m[2]) + progressive + std::stod(m[4]);
  return total > 0 ? progressive / total : -1;
}

struct TitleShape {
  const char* disc;
  int title;
  const char* name;
  double shape;  // display width ÷ height
};

constexpr TitleShape kTitles[] = {{"pal_interlaced", 1, "PAL 16:9", 16.0 / 9},
                                  {"pal_interlaced", 2, "PAL 4:3", 4.0 / 3},
                                  {"ntsc_interlaced", 1, "NTSC 16:9", 16.0 / 9},
                                  {"ntsc_interlaced", 2, "NTSC 4:3", 4.0 / 3}};

// The video profiles whose frame size the profile fixes.
std::vector<int> FixedSizeProfiles() {
  std::vector<int> codes;
  const std::string settings = InstalledIniPath(kSettingsIniFile);
  const auto groups = ProfileGroups();
  for (size_t group = 0; group < groups.size(); ++group)
    for (size_t entry = 0; entry < groups[group].names.size(); ++entry) {
      const int code = FormatCode(static_cast<int>(group), static_cast<int>(entry));
      const std::string section = FormatSection(code);
      if (!ReadString(settings, section, "paraVideoEncoder", "").empty() &&
          ReadString(settings, section, "paraVideoSize", "as source") != "as source")
        codes.push_back(code);
    }
  return codes;
}

class ProfileShapeTest : public ::testing::TestWithParam<int> {};

// Square pixels, and a picture area of the title's display shape, for every
// profile with a fixed frame size. DVD and DV rasters cannot have square
// pixels: they are shown 4:3 or 16:9, and the picture keeps its shape there.
TEST_P(ProfileShapeTest, ShowsTheTitleAtItsDisplayShape) {
  const int code = GetParam();
  const std::string section = FormatSection(code);
  const std::string encoder = ReadString(InstalledIniPath(kSettingsIniFile), section, "paraVideoEncoder", "");
  const bool raster = encoder == "mpeg2video" || encoder == "dvvideo";
  const Cli cli("profile_" + std::to_string(code));
  for (const char* disc : {"pal_interlaced", "ntsc_interlaced"}) {
    const std::vector<std::string> files = cli.Convert(disc, {1, 2}, code, "1+0.5");
    for (const TitleShape& title : kTitles) {
      if (std::string(title.disc) != disc) continue;
      const std::string& file = files[title.title - 1];
      const FrameGeometry frame = ProbeFrame(file);
      const auto [w, h] = PictureArea(file);
      ASSERT_GT(w * h, 0) << file;
      const double sar = av_q2d(frame.sar);
      const double shown = w * sar / h;
      std::printf("profile %3d  %-9s  frame %dx%d  SAR %d:%d  picture %dx%d  shape %.3f (title %.3f)\n", code,
                  title.name, frame.width, frame.height, frame.sar.num, frame.sar.den, w, h, shown, title.shape);
      EXPECT_NEAR(shown / title.shape, 1.0, 0.03) << title.name << " " << file;
      if (raster) {
        const double frameShape = frame.width * sar / frame.height;
        EXPECT_TRUE(std::abs(frameShape - 4.0 / 3) < 0.02 || std::abs(frameShape - 16.0 / 9) < 0.02) << frameShape;
      } else {
        EXPECT_EQ(frame.sar.num, frame.sar.den) << title.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ProfileShapeTest, ::testing::ValuesIn(FixedSizeProfiles()));

constexpr int kMpeg2Profile = 101;

// A same-size MPEG-2 output of an interlaced 16:9 title: deinterlaced by
// default, combed with "Off"; the stored size stays and is shown 16:9.
TEST(Deinterlace, InterlacedTitleComesOutProgressive) {
  const Cli cli("interlaced");
  cli.Set(kMpeg2Profile, "paraVideoSize", "as source");
  const std::string automatic = cli.Convert("pal_interlaced", {1}, kMpeg2Profile, "").front();
  cli.Set(kMpeg2Profile, "paraDeinterlace", "off");
  const std::string off = cli.Convert("pal_interlaced", {1}, kMpeg2Profile, "").front();

  const double autoShare = ProgressiveShare(automatic), offShare = ProgressiveShare(off);
  std::printf("idet progressive share: Auto %.3f, Off %.3f\n", autoShare, offShare);
  EXPECT_GE(autoShare, 0.9);
  EXPECT_LE(offShare, 0.1);

  const FrameGeometry frame = ProbeFrame(automatic);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 576);
  EXPECT_NEAR(frame.width * av_q2d(frame.sar) / frame.height, 16.0 / 9, 0.01);
}

// Every decoded picture as bytes, to compare two files picture by picture.
std::vector<std::string> PictureBytes(const std::string& file) {
  std::vector<std::string> pictures;
  test::DecodeFile(file, 1e9, test::kFirstAudioStream, [&](const AVFrame& picture) {
    std::string bytes;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    for (int plane = 0; plane < 3 && picture.data[plane] != nullptr; ++plane) {
      const int shift = plane == 0 ? 0 : desc->log2_chroma_h;
      const int width = plane == 0 ? picture.width : AV_CEIL_RSHIFT(picture.width, desc->log2_chroma_w);
      for (int y = 0; y < AV_CEIL_RSHIFT(picture.height, shift); ++y)
        bytes.append(reinterpret_cast<const char*>(picture.data[plane] + y * picture.linesize[plane]), width);
    }
    pictures.push_back(std::move(bytes));
  });
  return pictures;
}

// Progressive pictures with detail in motion (moving noise) pass the
// deinterlacer of "Auto" untouched; interlaced ones are changed by it. A
// lossless encoder keeps the comparison to the pictures themselves.
TEST(Deinterlace, ProgressivePicturesPassUntouched) {
  const Cli cli("progressive");
  constexpr int kAvi = 104;
  cli.Set(kAvi, "paraVideoEncoder", "huffyuv");
  const std::vector<std::string> automatic = cli.Convert("pal_interlaced", {2, 3}, kAvi, "");
  cli.Set(kAvi, "paraDeinterlace", "off");
  const std::vector<std::string> off = cli.Convert("pal_interlaced", {2, 3}, kAvi, "");

  const std::vector<std::string> progressiveAuto = PictureBytes(automatic[1]);
  ASSERT_GE(progressiveAuto.size(), 40u);
  EXPECT_TRUE(progressiveAuto == PictureBytes(off[1]));
  EXPECT_FALSE(PictureBytes(automatic[0]) == PictureBytes(off[0]));
}

}  // namespace
}  // namespace kx
