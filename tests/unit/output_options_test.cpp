/*
 * Tests BuildOutputOptions, which reads one profile's section from a format INI and a settings INI
 * and fills a TOutputOptions record for a title job. It sets the container and disc target, codecs
 * and presets, frame size, display aspect, crop and letterbox filters, rates and audio. The table
 * cases write a small profile into scratch files, build it, and compare chosen fields as text
 * through Field. Two further suites run the installed profiles over the four DVD picture kinds and
 * check the geometry: the display shape each zoom mode must keep, and the frame, container and
 * extension options of the current profiles. A frame size that cannot be read raises a yes/no
 * question through a callback.
 */
#include "profiles/output_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "support/test_env.h"

namespace kx {
namespace {

// Every table case writes and reads this one profile section.
constexpr int kCode = 104;
constexpr char kSection[] = "formatInfo104";

// The user's section of a video profile before a case changes it.
const std::map<std::string, std::string> kVideoProfile = {
    {"paraVideoEncoder", "mpeg4"}, {"paraVideoSize", "320x240"},  {"paraVideoBitRate", "768"},
    {"paraFrameRate", "29.97"},    {"paraAudioEncoder", "libmp3lame"}, {"paraSampleRate", "44100"},
    {"paraAudioBitRate", "128"},   {"paraChannel", "2"},          {"paraVolume", "256"},
};

// The output fields a case can pin, as text.
std::string Field(const TOutputOptions& out, const std::string& name) {
  // Compound fields are joined into one text: target as "Target/TargetNorm" and crop as
  // "top,bottom,left,right". That is not the top, left, bottom, right order of BuildCase::crop, so
  // a case cropping {8, 0, 8, 0} expects "8,8,0,0".
  const std::map<std::string, std::string> fields = {
      {"f", out.FileFormat},
      {"target", std::to_string(out.Target) + "/" + std::to_string(out.TargetNorm)},
      {"aspect", out.FrameAspectRatio},
      {"vcodec", out.VideoCodec},
      {"vpre", out.VideoPreset},
      {"vb", std::to_string(out.VideoBitrate)},
      {"r", out.FrameRate},
      {"s", out.FrameSize},
      {"crop", std::to_string(out.CropTop) + "," + std::to_string(out.CropBottom) + "," +
                   std::to_string(out.CropLeft) + "," + std::to_string(out.CropRight)},
      {"vf", out.VideoFilters},
      {"deint", out.Deinterlace ? "1" : "0"},
      {"acodec", out.AudioCodec},
      {"an", out.DisableAudio ? "1" : "0"},
      {"ac", std::to_string(out.AudioChannels)},
      {"ar", std::to_string(out.AudioSampleRate)},
      {"ab", std::to_string(out.AudioBitrate)},
      {"vol", std::to_string(out.AudioVolume)},
      {"vn", out.DisableVideo ? "1" : "0"},
      {"sn", out.DisableSubtitle ? "1" : "0"},
  };
  // at() throws for a name missing from the table, so a misspelled field fails the case rather
  // than matching empty text.
  return fields.at(name);
}

enum class Answer { None, Yes, No };  // None: the question must not come

// One table case built against the scratch profile. Format names pick disc targets in any letter
// case, and a DVD raster is shown 4:3 or 16:9 to match the title. Encoder names are matched
// exactly: "wmv3" or "MPEG4" leaves VideoCodec empty with video still on. A blank audio encoder
// disables audio, and "libamr_nb" becomes "libopencore_amrnb". With no video encoder, video and
// subtitles are off and the container is empty, and a missing audio encoder then gives "libfaac".
// The x264 preset is "libx264-" plus the lowercased Format, or "libx264-mp4" without one.
struct BuildCase {
  const char* name;
  const char* format;  // "Format" of the format INI, nullptr for none
  std::map<std::string, std::string> settings;  // changes to kVideoProfile; "-" removes a key
  int srcW, srcH;
  const char* zoom;
  std::vector<int> crop;  // top, left, bottom, right of the job record (copied to the output)
  Answer answer;
  std::vector<std::pair<std::string, std::string>> expected;
  int aspectCode = 0;  // the title's display aspect: 0 for 4:3, 3 for 16:9
};

class BuildOutputOptionsTest : public ::testing::TestWithParam<BuildCase> {
 protected:
  void SetUp() override {
    const BuildCase& c = GetParam();
    const std::string dir = test::ScratchDir(std::string("build_options_") + c.name);
    // The format file gets a "Format" key only when the case names one. The settings start from
    // kVideoProfile with the case's changes, and "-" keeps a key out so the build's default
    // applies.
    ini_ = {dir + "/format.ini", dir + "/settings.ini"};
    if (c.format) WriteString(ini_.format, kSection, "Format", c.format);
    std::map<std::string, std::string> settings = kVideoProfile;
    for (const auto& [key, value] : c.settings) settings[key] = value;
    for (const auto& [key, value] : settings)
      if (value != "-") WriteString(ini_.settings, kSection, key, value);
  }

  TOutputOptions Build(std::string filters = {}) {
    const BuildCase& c = GetParam();
    // The title is value-initialised, so its stream counts are zero and aspect code 0, the 4:3
    // picture, holds unless the case says otherwise.
    TDVDTitleInfo title{};
    title.Width = c.srcW;
    title.Height = c.srcH;
    title.AspectRatio = c.aspectCode;
    TlvFilesRecord rec = NewTitleJob(0, title);
    rec.Zoom = c.zoom;
    if (!c.crop.empty()) {
      rec.CropTop = c.crop[0];
      rec.CropLeft = c.crop[1];
      rec.CropBottom = c.crop[2];
      rec.CropRight = c.crop[3];
    }
    TOutputOptions out;
    InitOutputOptions(out);
    out.VideoFilters = std::move(filters);
    // The output gets the case crop too. Without one it keeps the -1 values from
    // InitOutputOptions; the build then sets video cases to "0,0,0,0", while the audio-only case
    // keeps "-1,-1,-1,-1".
    if (!c.crop.empty()) {
      out.CropTop = rec.CropTop;
      out.CropLeft = rec.CropLeft;
      out.CropBottom = rec.CropBottom;
      out.CropRight = rec.CropRight;
    }
    // The callback records caption and text and answers yes only for Answer::Yes. No and None both
    // answer no, and None cases require that it is never called.
    BuildOutputOptions(ini_, rec, kCode, out, title, [&](const std::string& caption, const std::string& text) {
      asked_.push_back(caption + "|" + text);
      return c.answer == Answer::Yes;
    });
    return out;
  }

  ProfileIniFiles ini_;
  std::vector<std::string> asked_;
};

// Frame sizes: "as source" keeps the stored 720x576 and sets the aspect to what is kept, so
// cropping 8 rows top and bottom from a 16:9 title gives 16/9 × 576/560 = 64/35. A half that is
// not a number, as in "abcx240", falls back to the source's half without asking. An empty half or
// no size asks, and "no" keeps 720x480 at 4:3. For h263, an unlisted 400x300 becomes 704x576 and
// 200x150 becomes 352x288, while 170x100 stays.
TEST_P(BuildOutputOptionsTest, FillsTheRecord) {
  const BuildCase& c = GetParam();
  // Pan and scan keeps a 4:3 share of the display shape: a 16:9 title 720 wide keeps 720 ×
  // (4/3)/(16/9) = 540 columns, cropping 90 on each side. Existing side crops count, so 10 and 30
  // each grow by 70, to 80 and 100. A picture narrower than 4:3 loses rows instead: keeping 520 of
  // 720 columns of a 4:3 576-row title leaves 576 × 520/720 = 416 rows, with 80 cut from top and
  // from bottom.
  const TOutputOptions out = Build();
  // Rates are multiplied by 1000, so 768 gives 768000 and 12.2 gives 12200, but a fractional video
  // bitrate such as 7.5 is refused. "as source", text, zero, negative and out-of-range values give
  // -1 or empty text. Missing keys give 512000, 29.97, 44100, 128000 and 2 channels. A volume of
  // 256 reads as -1 while 512 and 64 stay, and channel 0 stays 0 except in the audio-only case.
  for (const auto& [name, value] : c.expected) EXPECT_EQ(Field(out, name), value) << name;
  // None cases must not ask; the others must ask exactly once, with the default-size question.
  if (c.answer == Answer::None) {
    EXPECT_TRUE(asked_.empty());
  } else {
    EXPECT_EQ(asked_, std::vector<std::string>{"Warning|Error output Video Size.Use the default size 320x240?"});
  }
}

// A letterbox joins a filter already in the record; other zoom modes add nothing to it.
TEST_P(BuildOutputOptionsTest, KeepsEarlierFilters) {
  const BuildCase& c = GetParam();
  // The first build shows what the zoom adds alone, so one expectation covers every case without
  // per-case filter text.
  const std::string alone = Build().VideoFilters;
  asked_.clear();
  EXPECT_EQ(Build("hflip").VideoFilters, alone.empty() ? "hflip" : "hflip," + alone) << c.name;
}

using F = std::vector<std::pair<std::string, std::string>>;

// A letterbox scales to the display shape at square pixels inside the profile's box, then pads to
// centre the picture. 16:9 into 320x240 gives 320 × 9/16 = 180 rows, padded by (240 − 180)/2 = 30.
// 4:3 into 640x360 gives 360 × 4/3 = 480 columns, padded by 80. Cropping 8 rows top and bottom of
// a 4:3 480-row title keeps 4/3 × 480/464, so 320 columns get 232 rows and 4 rows of bar. At
// 480x576 shown 4:3 each pixel is 1.6 wide, so a 16:9 picture takes 480 × 1.6 × 9/16 = 432 rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildOutputOptionsTest,
    ::testing::Values(
        // Frame sizes.
        BuildCase{"asSourceFull", nullptr, {{"paraVideoSize", "as source"}}, 720, 576, "full", {}, Answer::None,
                  F{{"s", "720x576"}, {"aspect", "4:3"}, {"crop", "0,0,0,0"}, {"vf", ""}}},
        // "as source" keeps the stored pixels and says how they are shown.
        BuildCase{"asSourceWide", nullptr, {{"paraVideoSize", "as source"}}, 720, 576, "full", {}, Answer::None,
                  F{{"s", "720x576"}, {"aspect", "16:9"}}, 3},
        BuildCase{"asSourceWideCropped", nullptr, {{"paraVideoSize", "as source"}}, 720, 576, "full", {8, 0, 8, 0},
                  Answer::None, F{{"s", "720x576"}, {"aspect", "64:35"}}, 3},
        BuildCase{"asSourceWideLetterbox", nullptr, {{"paraVideoSize", "as source"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"vf", "scale=720:576,pad=720:576:0:0"}, {"aspect", "16:9"}, {"s", ""}}, 3},
        BuildCase{"eachHalfFallsBackAlone", nullptr, {{"paraVideoSize", "abcx240"}}, 720, 480, "full", {},
                  Answer::None, F{{"s", "720x240"}}},
        BuildCase{"h263OutsideItsSizes", nullptr, {{"paraVideoEncoder", "h263"}, {"paraVideoSize", "400x300"}}, 720,
                  480, "full", {}, Answer::None, F{{"vcodec", "h263"}, {"s", "704x576"}}},
        BuildCase{"h263MiddleSize", nullptr, {{"paraVideoEncoder", "h263"}, {"paraVideoSize", "200x150"}}, 720, 480,
                  "full", {}, Answer::None, F{{"s", "352x288"}}},
        BuildCase{"h263SmallStays", nullptr, {{"paraVideoEncoder", "h263"}, {"paraVideoSize", "170x100"}}, 720, 480,
                  "full", {}, Answer::None, F{{"s", "170x100"}}},
        BuildCase{"h263ListedSize", nullptr, {{"paraVideoEncoder", "h263"}, {"paraVideoSize", "352x288"}}, 720, 480,
                  "full", {}, Answer::None, F{{"s", "352x288"}}},
        BuildCase{"noSizeYes", nullptr, {{"paraVideoSize", "-"}}, 720, 480, "full", {}, Answer::Yes,
                  F{{"s", "320x240"}}},
        BuildCase{"xLastNo", nullptr, {{"paraVideoSize", "320x"}}, 720, 480, "full", {}, Answer::No,
                  F{{"s", "720x480"}, {"aspect", "4:3"}}},
        BuildCase{"xFirstYes", nullptr, {{"paraVideoSize", "x240"}}, 720, 480, "full", {}, Answer::Yes,
                  F{{"s", "320x240"}}},
        // Letterbox by display shape into square pixels; the pad filter alone sizes the frame.
        BuildCase{"letterboxWidePal", nullptr, {}, 720, 576, "lbox", {}, Answer::None,
                  F{{"vf", "scale=320:180,pad=320:240:0:30"}, {"s", ""}, {"aspect", "4:3"}}, 3},
        BuildCase{"letterboxWideNtsc", nullptr, {}, 720, 480, "lbox", {}, Answer::None,
                  F{{"vf", "scale=320:180,pad=320:240:0:30"}}, 3},
        BuildCase{"letterboxWideIntoWide", nullptr, {{"paraVideoSize", "640x360"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"vf", "scale=640:360,pad=640:360:0:0"}, {"aspect", "16:9"}}, 3},
        BuildCase{"letterboxNarrowFills", nullptr, {}, 720, 480, "lbox", {}, Answer::None,
                  F{{"vf", "scale=320:240,pad=320:240:0:0"}}},
        BuildCase{"letterboxNarrowIntoWide", nullptr, {{"paraVideoSize", "640x360"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"vf", "scale=480:360,pad=640:360:80:0"}}},
        BuildCase{"letterboxEnlarges", nullptr, {{"paraVideoSize", "720x576"}}, 720, 480, "lbox", {}, Answer::None,
                  F{{"vf", "scale=720:540,pad=720:576:0:18"}}},
        BuildCase{"letterboxAfterCrop", nullptr, {}, 720, 480, "lbox", {8, 0, 8, 0}, Answer::None,
                  F{{"vf", "scale=320:232,pad=320:240:0:4"}, {"crop", "8,8,0,0"}}},
        BuildCase{"fullSquarePixels", nullptr, {{"paraVideoSize", "640x360"}}, 720, 576, "full", {}, Answer::None,
                  F{{"s", "640x360"}, {"aspect", "16:9"}, {"vf", ""}}},
        // Pan and scan cuts the display shape to 4:3.
        BuildCase{"panWide", nullptr, {}, 720, 576, "pan", {}, Answer::None,
                  F{{"crop", "0,0,90,90"}, {"s", "320x240"}, {"aspect", "4:3"}, {"vf", ""}}, 3},
        BuildCase{"panWideNtsc", nullptr, {}, 720, 480, "pan", {}, Answer::None, F{{"crop", "0,0,90,90"}}, 3},
        BuildCase{"panNarrowUncut", nullptr, {}, 720, 576, "pan", {}, Answer::None, F{{"crop", "0,0,0,0"}}},
        BuildCase{"panTall", nullptr, {}, 720, 576, "pan", {0, 100, 0, 100}, Answer::None,
                  F{{"crop", "80,80,100,100"}}},
        BuildCase{"panKeepsSideCrops", nullptr, {}, 720, 576, "pan", {0, 10, 0, 30}, Answer::None,
                  F{{"crop", "0,0,80,100"}}, 3},
        BuildCase{"panExactly43", nullptr, {}, 640, 480, "pan", {}, Answer::None,
                  F{{"crop", "0,0,0,0"}, {"s", "320x240"}}},
        BuildCase{"panOfEmptyPicture", nullptr, {}, 0, 0, "pan", {}, Answer::None, F{{"crop", "0,0,0,0"}}},
        BuildCase{"centerDoesNothing", nullptr, {}, 720, 480, "center", {}, Answer::None,
                  F{{"s", ""}, {"aspect", ""}, {"vf", ""}, {"crop", "0,0,0,0"}}},
        // Disc targets and containers.
        // DVD rasters are shown 4:3 or 16:9, whichever the title's picture is.
        BuildCase{"palDvdUpperCase", "PAL-DVD", {{"paraVideoSize", "720x576"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"target", "3/1"}, {"aspect", "16:9"}, {"f", ""}, {"vf", "scale=720:576,pad=720:576:0:0"}}, 3},
        BuildCase{"palDvdNarrowTitle", "pal-dvd", {{"paraVideoSize", "720x576"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"aspect", "4:3"}, {"vf", "scale=720:576,pad=720:576:0:0"}}},
        BuildCase{"ntscDvdOtherSize", "ntsc-dvd", {}, 720, 480, "lbox", {}, Answer::None,
                  F{{"target", "3/2"}, {"aspect", "4:3"}}},
        BuildCase{"svcd", "pal-svcd", {}, 720, 576, "lbox", {}, Answer::None, F{{"target", "2/1"}, {"aspect", "4:3"}}},
        BuildCase{"svcdWideTitle", "pal-svcd", {{"paraVideoSize", "480x576"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"aspect", "4:3"}, {"vf", "scale=480:432,pad=480:576:0:72"}}, 3},
        BuildCase{"mpeg2AutomaticNorm", "mp4", {{"paraVideoEncoder", "mpeg2video"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"target", "3/0"}, {"vcodec", "mpeg2video"}, {"f", ""}}},
        BuildCase{"aviContainer", "AVI", {}, 720, 576, "lbox", {}, Answer::None, F{{"f", "AVI"}, {"target", "0/0"}}},
        BuildCase{"x264Preset", "ipod", {{"paraVideoEncoder", "libx264"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"vcodec", "libx264"}, {"vpre", "libx264-ipod"}, {"f", "ipod"}}},
        BuildCase{"x264PresetUpperCase", "PSP", {{"paraVideoEncoder", "libx264"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"vpre", "libx264-psp"}, {"f", "PSP"}}},
        BuildCase{"x264PlainPreset", nullptr, {{"paraVideoEncoder", "libx264"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"vpre", "libx264-mp4"}, {"f", ""}}},
        BuildCase{"containerDefaultCodec", nullptr, {{"paraVideoEncoder", "wmv3"}}, 720, 576, "lbox", {},
                  Answer::None, F{{"vcodec", ""}, {"vn", "0"}}},
        BuildCase{"codecCaseMatters", nullptr, {{"paraVideoEncoder", "MPEG4"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"vcodec", ""}}},
        // Rates and audio of a video profile.
        BuildCase{"ratesAsRead", nullptr, {{"paraFrameRate", "25"}, {"paraAudioBitRate", "12.2"}}, 720, 576, "lbox",
                  {}, Answer::None,
                  F{{"vb", "768000"}, {"r", "25"}, {"ab", "12200"}, {"ar", "44100"}, {"ac", "2"}, {"vol", "-1"},
                    {"acodec", "libmp3lame"}, {"an", "0"}}},
        BuildCase{"ratesAsSource", nullptr,
                  {{"paraVideoBitRate", "as source"}, {"paraFrameRate", "as source"}, {"paraSampleRate", "as source"},
                   {"paraAudioBitRate", "as source"}, {"paraChannel", "as source"}},
                  720, 576, "lbox", {}, Answer::None,
                  F{{"vb", "-1"}, {"r", ""}, {"ar", "-1"}, {"ab", "-1"}, {"ac", "-1"}}},
        BuildCase{"ratesRefused", nullptr,
                  {{"paraVideoBitRate", "7.5"}, {"paraFrameRate", "-25"}, {"paraSampleRate", "0"},
                   {"paraAudioBitRate", "abc"}, {"paraChannel", "two"}},
                  720, 576, "lbox", {}, Answer::None,
                  F{{"vb", "-1"}, {"r", ""}, {"ar", "-1"}, {"ab", "-1"}, {"ac", "-1"}}},
        BuildCase{"bitRateBeyondRange", nullptr, {{"paraVideoBitRate", "3000000"}, {"paraAudioBitRate", "1e9"}},
                  720, 576, "lbox", {}, Answer::None, F{{"vb", "-1"}, {"ab", "-1"}}},
        BuildCase{"defaultsWhenMissing", nullptr,
                  {{"paraVideoBitRate", "-"}, {"paraFrameRate", "-"}, {"paraSampleRate", "-"}, {"paraAudioBitRate", "-"},
                   {"paraChannel", "-"}, {"paraVolume", "-"}},
                  720, 576, "lbox", {}, Answer::None,
                  F{{"vb", "512000"}, {"r", "29.97"}, {"ar", "44100"}, {"ab", "128000"}, {"ac", "2"}, {"vol", "-1"}}},
        BuildCase{"volumeAndZeroChannels", nullptr, {{"paraVolume", "512"}, {"paraChannel", "0"}}, 720, 576, "lbox",
                  {}, Answer::None, F{{"vol", "512"}, {"ac", "0"}}},
        BuildCase{"deinterlaceByDefault", nullptr, {}, 720, 576, "lbox", {}, Answer::None, F{{"deint", "1"}}},
        BuildCase{"deinterlaceOff", nullptr, {{"paraDeinterlace", "Off"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"deint", "0"}}},
        BuildCase{"amrName", nullptr, {{"paraAudioEncoder", "libamr_nb"}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"acodec", "libopencore_amrnb"}, {"an", "0"}}},
        BuildCase{"noAudioEncoder", nullptr, {{"paraAudioEncoder", " "}}, 720, 576, "lbox", {}, Answer::None,
                  F{{"an", "1"}}},
        // Audio-only profiles: no container, picture or disc target decisions beyond "Format"'s target.
        BuildCase{"audioOnly", "avi",
                  {{"paraVideoEncoder", "-"}, {"paraAudioEncoder", "-"}, {"paraChannel", "0"}, {"paraVolume", "64"}},
                  720, 576, "pan", {}, Answer::None,
                  F{{"acodec", "libfaac"}, {"vn", "1"}, {"sn", "1"}, {"an", "0"}, {"f", ""}, {"vcodec", ""},
                    {"s", ""}, {"crop", "-1,-1,-1,-1"}, {"ac", "-1"}, {"vol", "64"}, {"ab", "128000"}}},
        BuildCase{"audioOnlyBlankEncoder", "pal-vcd", {{"paraVideoEncoder", "  "}, {"paraAudioEncoder", "libmp3lame"}},
                  720, 576, "lbox", {}, Answer::None,
                  F{{"acodec", "libmp3lame"}, {"vn", "1"}, {"target", "1/1"}, {"vf", ""}}}),
    [](const auto& info) { return info.param.name; });

// A volume that is not an integer is not refused the way a bad rate is: std::invalid_argument
// leaves BuildOutputOptions.
TEST(BuildOutputOptions, VolumeThatIsNoIntegerEndsTheBuild) {
  const std::string dir = test::ScratchDir("build_options_bad_volume");
  const ProfileIniFiles ini{dir + "/format.ini", dir + "/settings.ini"};
  for (const auto& [key, value] : kVideoProfile) WriteString(ini.settings, kSection, key, value);
  WriteString(ini.settings, kSection, "paraVolume", "100%");
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  TOutputOptions out;
  InitOutputOptions(out);
  EXPECT_THROW(BuildOutputOptions(ini, NewTitleJob(0, title), kCode, out, title,
                                  [](const std::string&, const std::string&) { return true; }),
               std::invalid_argument);
}

// Every installed video profile with the four kinds of DVD pictures and each
// zoom mode, read as a player shows the result: the frame's pixel shape, the
// picture inside the bars, the part of the title that is kept.
struct DvdPicture {
  const char* name;
  int width, height, aspectCode;
  double shape;  // display width ÷ height
};
// PAL and NTSC frames are both 720 wide, so their pixels differ in shape; the display shape
// follows the aspect code, 3 for 16:9 and 0 for 4:3.
constexpr DvdPicture kDvdPictures[] = {{"pal16x9", 720, 576, 3, 16.0 / 9},
                                       {"pal4x3", 720, 576, 0, 4.0 / 3},
                                       {"ntsc16x9", 720, 480, 3, 16.0 / 9},
                                       {"ntsc4x3", 720, 480, 0, 4.0 / 3}};

// Walks every catalogue group and entry, turns each pair into a profile code, and keeps the codes
// whose installed settings name a video encoder other than "copy", which also drops audio-only
// profiles.
std::vector<int> InstalledVideoProfiles() {
  std::vector<int> codes;
  const auto groups = ProfileGroups();
  for (size_t group = 0; group < groups.size(); ++group)
    for (size_t entry = 0; entry < groups[group].names.size(); ++entry) {
      const int code = FormatCode(static_cast<int>(group), static_cast<int>(entry));
      const std::string encoder =
          ReadString(InstalledIniPath(kSettingsIniFile), FormatSection(code), "paraVideoEncoder", "");
      // A copy keeps the disc's frame: nothing is fitted.
      if (!encoder.empty() && encoder != "copy") codes.push_back(code);
    }
  return codes;
}

// Parses "num:den"; other text, or a denominator of zero, gives 0, which fails the shape checks
// instead of dividing by zero.
double RatioOf(const std::string& text) {
  double num = 0, den = 0;
  return std::sscanf(text.c_str(), "%lf:%lf", &num, &den) == 2 && den > 0 ? num / den : 0;
}

using ShapeCase = std::tuple<int, DvdPicture, const char*>;
class InstalledProfileShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(InstalledProfileShapeTest, KeepsTheDisplayShape) {
  const auto& [code, source, zoom] = GetParam();
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  TDVDTitleInfo title{};
  title.Width = source.width;
  title.Height = source.height;
  title.AspectRatio = source.aspectCode;
  TlvFilesRecord rec = NewTitleJob(0, title);
  rec.Zoom = zoom;
  TOutputOptions out;
  InitOutputOptions(out);
  // Every installed profile must have a readable frame size, so any question fails the case.
  BuildOutputOptions(ini, rec, code, out, title, [](const std::string&, const std::string& text) {
    ADD_FAILURE() << "asked: " << text;
    return false;
  });

  // Frame W × H and the picture w × h inside it.
  int W = 0, H = 0, w = 0, h = 0, left = 0, top = 0;
  if (std::string(zoom) == "lbox") {
    // A letterbox must centre the picture: the pad offsets are exactly half the spare width and
    // height, so an odd spare amount fails.
    ASSERT_EQ(std::sscanf(out.VideoFilters.c_str(), "scale=%d:%d,pad=%d:%d:%d:%d", &w, &h, &W, &H, &left, &top), 6)
        << out.VideoFilters;
    EXPECT_EQ(W - w, 2 * left);
    EXPECT_EQ(H - h, 2 * top);
  } else {
    // Other zoom modes set the frame size directly, and the picture fills the frame.
    ASSERT_EQ(std::sscanf(out.FrameSize.c_str(), "%dx%d", &W, &H), 2) << out.FrameSize;
    w = W;
    h = H;
  }
  const double frameShape = RatioOf(out.FrameAspectRatio);
  // sar is the pixel shape, display aspect × H / W: 320x240 shown 4:3 gives 4/3 × 240/320 = 1, a
  // square pixel.
  const double sar = frameShape * H / W;
  // kept is the display shape of what remains of the title after cropping: a 16:9 title 720 wide
  // with 90 cropped on each side keeps 16/9 × 540/720 = 4/3.
  const double kept = (source.width - out.CropLeft - out.CropRight) * source.shape / source.width * source.height /
                      (source.height - out.CropTop - out.CropBottom);
  // A disc target or a dvvideo frame may have non-square pixels, so only a standard 4:3 or 16:9
  // display aspect is required.
  if (out.Target != 0 || out.VideoCodec == "dvvideo") {
    EXPECT_TRUE(std::abs(frameShape - 4.0 / 3) < 1e-9 || std::abs(frameShape - 16.0 / 9) < 1e-9) << frameShape;
  } else if (ReadString(ini.settings, FormatSection(code), "paraVideoSize", "") == "as source") {
    // The disc's own frame is shown as the picture it keeps.
    EXPECT_NEAR(frameShape, kept, 1e-9) << out.FrameAspectRatio;
  } else {
    // Every other profile must be fitted to square pixels.
    EXPECT_NEAR(sar, 1.0, 1e-9) << out.FrameAspectRatio;
  }
  // The picture within the bars, w × sar / h, must match the source shape to within 1.5 percent,
  // leaving room for whole-pixel sizes. Pan must come within 1 percent of 4:3, and full must keep
  // the source shape exactly.
  if (std::string(zoom) == "lbox") EXPECT_NEAR(w * sar / h / source.shape, 1.0, 0.015);
  if (std::string(zoom) == "pan") EXPECT_NEAR(kept / (4.0 / 3), 1.0, 0.01);
  if (std::string(zoom) == "full") EXPECT_NEAR(kept, source.shape, 1e-9);
}

// Every installed video profile meets every picture kind and zoom mode. Each case is named
// profile<code>_<picture>_<zoom>, so a failure shows the combination.
INSTANTIATE_TEST_SUITE_P(Catalogue, InstalledProfileShapeTest,
                         ::testing::Combine(::testing::ValuesIn(InstalledVideoProfiles()),
                                            ::testing::ValuesIn(kDvdPictures),
                                            ::testing::Values("full", "lbox", "pan")),
                         [](const auto& info) {
                           return "profile" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name + "_" + std::get<2>(info.param);
                         });

// The profiles for today's players, installed, on the pictures DVDs carry:
// the frame is the title's own display shape at square pixels, no larger than
// the profile's box; the container and its options; what a copy keeps.
struct TodaysCase {
  const char* name;
  int code;
  DvdPicture picture;
  std::vector<int> crop;  // top, left, bottom, right
  const char* frameSize;  // "" for none
  const char* container;
  std::vector<const char*> extLines;  // ExtOptions, line by line
  const char* audioCodec;
  // The sound tracks' stream type; an LPCM copy changes the expected audio codec.
  int audioType = DVD_STREAM_AC3;
  const char* aspect = nullptr;  // the frame's display shape; null: square pixels
};

class TodaysProfilesTest : public ::testing::TestWithParam<TodaysCase> {};

TEST_P(TodaysProfilesTest, FitsTheTitleAndNamesTheContainer) {
  const TodaysCase& c = GetParam();
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  TDVDTitleInfo title{};
  title.Width = c.picture.width;
  title.Height = c.picture.height;
  title.AspectRatio = c.picture.aspectCode;
  // Two sound tracks and three subtitle streams are offered, and the copy profile's extension
  // lines are counted against them.
  title.AudioCount = 2;
  title.Audio[0] = {c.audioType, 0x80};
  title.Audio[1] = {c.audioType, 0x81};
  title.SubtitleCount = 3;
  TlvFilesRecord rec = NewTitleJob(0, title);
  // The zoom mode comes from the profile's own paraZoom setting, or lbox when it has none.
  rec.Zoom = ReadString(ini.settings, FormatSection(c.code), "paraZoom", "lbox");
  TOutputOptions out;
  InitOutputOptions(out);
  // A case crop goes on the output record only, in the case's top, left, bottom, right order.
  if (!c.crop.empty()) std::tie(out.CropTop, out.CropLeft, out.CropBottom, out.CropRight) =
      std::tie(c.crop[0], c.crop[1], c.crop[2], c.crop[3]);
  BuildOutputOptions(ini, rec, c.code, out, title, [](const std::string&, const std::string& text) {
    ADD_FAILURE() << "asked: " << text;
    return false;
  });
  EXPECT_EQ(out.FrameSize, c.frameSize);
  // When a frame size is expected, the size alone carries the fit. The pixels must be square
  // unless an aspect is pinned, and no filter may be set.
  if (*c.frameSize != '\0') {
    int W = 0, H = 0;
    ASSERT_EQ(std::sscanf(c.frameSize, "%dx%d", &W, &H), 2);
    if (c.aspect) {
      EXPECT_EQ(out.FrameAspectRatio, c.aspect);
    } else {
      EXPECT_NEAR(RatioOf(out.FrameAspectRatio) * H / W, 1.0, 1e-9) << "square pixels: " << out.FrameAspectRatio;
    }
    EXPECT_EQ(out.VideoFilters, "");
  }
  EXPECT_EQ(out.FileFormat, c.container);
  std::vector<std::string> lines;
  // Each option is rebuilt as "name" or "name=value", so the whole list is compared line by line,
  // in order.
  for (const TExtOption& option : ParseExtOptions(out.ExtOptions))
    lines.push_back(option.Value.empty() ? option.Name : option.Name + "=" + option.Value);
  EXPECT_EQ(lines, std::vector<std::string>(c.extLines.begin(), c.extLines.end()));
  EXPECT_EQ(out.AudioCodec, c.audioCodec);
  // Only profile 304 copies every stream; the check runs on every case, so each other profile must
  // answer no.
  EXPECT_EQ(ProfileCopiesEveryStream(ini, c.code), c.code == 304);
}

// Named copies of the four picture kinds, in the order of kDvdPictures.
constexpr DvdPicture kPal16x9 = kDvdPictures[0], kPal4x3 = kDvdPictures[1], kNtsc16x9 = kDvdPictures[2],
                     kNtsc4x3 = kDvdPictures[3];

// Cropping 72 rows top and bottom from a 16:9 PAL title keeps 16/9 × 576/432 ≈ 2.37, so 854
// columns get 854 / 2.37 ≈ 360 rows. The TV profile gives each title its display size, such as 576
// × 4/3 = 768 columns for 4:3 PAL. An NTSC 16:9 title fits to the same 854x480 as PAL. For a copy,
// the second sound track and the second and third subtitle streams each get an extension line.
INSTANTIATE_TEST_SUITE_P(
    Installed, TodaysProfilesTest,
    ::testing::Values(
        // 1024x576 shown, fitted to 854x480 (853.3 rounds to even).
        TodaysCase{"phonePal16x9", 300, kPal16x9, {}, "854x480", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        TodaysCase{"phonePal4x3", 300, kPal4x3, {}, "640x480", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        TodaysCase{"phoneNtsc16x9", 300, kNtsc16x9, {}, "854x480", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        // A 2.35:1 film cut out of its bars keeps its own shape: no black rows.
        TodaysCase{"phoneCroppedScope", 300, kPal16x9, {72, 0, 72, 0}, "854x360", "mp4",
                   {"f=mp4", "movflags=+faststart"}, "libfaac"},
        // A TV gets the display size itself, never more.
        TodaysCase{"tvPal16x9", 301, kPal16x9, {}, "1024x576", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        TodaysCase{"tvPal4x3", 301, kPal4x3, {}, "768x576", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        TodaysCase{"tvNtsc4x3", 301, kNtsc4x3, {}, "640x480", "mp4", {"f=mp4", "movflags=+faststart"}, "libfaac"},
        // H.265 keeps the disc's frame and its shape: nothing is scaled.
        TodaysCase{"h265", 302, kPal16x9, {}, "720x576", "matroska", {"preset=fast", "x265-params=log-level=error"},
                   "libfaac", DVD_STREAM_AC3, "16:9"},
        TodaysCase{"av1", 303, kNtsc16x9, {}, "854x480", "webm", {"preset=10"}, "libopus"},
        // Two sound tracks and three subtitle streams: one of each comes with the output.
        TodaysCase{"copy", 304, kPal16x9, {}, "", "matroska", {"newaudio", "newsubtitle", "newsubtitle"}, "copy"},
        TodaysCase{"copyLpcm", 304, kNtsc4x3, {}, "", "matroska", {"newaudio", "newsubtitle", "newsubtitle"}, "flac",
                   DVD_STREAM_LPCM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
