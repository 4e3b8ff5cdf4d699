// The plug-in's title records against lsdvd on every test disc, folder and ISO.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvd/dvd_plug_in.h"
#include "support/run_program.h"
#include "support/test_env.h"

namespace kx {
namespace {

// The contents of every <tag>…</tag> in `xml` (lsdvd's elements do not nest
// in themselves).
std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
  // Each search starts at an opening tag and takes the next closing tag after it, then goes on
  // from that closing tag; "<a>1</a><a>2</a>" gives "1" and "2".
  std::vector<std::string> found;
  std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    size_t end = xml.find(close, at);
    // An opening tag without a closing one ends the search.
    if (end == std::string::npos) break;
    found.push_back(xml.substr(at + open.size(), end - at - open.size()));
    at = end;
  }
  return found;
}

// The first such element, without the padding lsdvd puts in some values.
std::string First(const std::string& xml, const std::string& tag) {
  auto all = Elements(xml, tag);
  if (all.empty()) return {};
  std::string value = all.front();
  // Trailing spaces go; a value of only spaces makes find_last_not_of return npos, and npos + 1
  // wraps to 0, so the value becomes empty.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// lsdvd's format names become the plug-in's type names, both MPEG variants becoming MPA; an
// unknown format becomes "?" plus its name, so the comparison fails and shows it.
std::string TypeNameOfLsdvdFormat(const std::string& format) {
  static const std::map<std::string, std::string> kNames = {
      {"ac3", "AC3"}, {"mpeg1", "MPA"}, {"mpeg2ext", "MPA"}, {"lpcm", "LPCM"}, {"dts", "DTS"}};
  auto it = kNames.find(format);
  return it == kNames.end() ? "?" + format : it->second;
}

struct DiscCase {
  std::string disc;
  bool image;
};

class TitleRecordsTest : public testing::TestWithParam<DiscCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV")); }
  // The same disc is read as an image or as a folder, as the case says.
  std::string Drive() const {
    return GetParam().image ? test::DiscImage(GetParam().disc) : test::DiscFolder(GetParam().disc);
  }
};

TEST_P(TitleRecordsTest, AgreesWithLsdvd) {
  // lsdvd's XML output is what Elements and First take apart below.
  test::ProgramResult lsdvd = test::RunProgram({"lsdvd", "-x", "-Ox", Drive()});
  ASSERT_EQ(lsdvd.exitCode, 0) << lsdvd.output;
  const std::string& xml = lsdvd.output;
  std::vector<std::string> tracks = Elements(xml, "track");
  ASSERT_FALSE(tracks.empty()) << "lsdvd found no titles on " << Drive();
  // One title per track element lsdvd lists.
  ASSERT_EQ(DVDPlugIn::EnumTitles(Drive()), static_cast<int>(tracks.size()));
  for (size_t t = 0; t < tracks.size(); ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
    const std::string& track = tracks[t];
    TDVDTitleInfo info;
    ASSERT_TRUE(DVDPlugIn::GetTitleInfo(static_cast<int>(t), info));
    double fps = std::stod(First(track, "fps"));
    // The allowed gap is half a frame: 0.02 s at 25 fps.
    EXPECT_NEAR(info.Duration, std::stod(First(track, "length")), 0.5 / fps);
    // The plug-in gives whole frames per second, so 29.97 must appear as 30.
    EXPECT_EQ(info.FramesPerSecond, static_cast<int>(std::lround(fps)));
    EXPECT_EQ(info.Width, std::stoi(First(track, "width")));
    EXPECT_EQ(info.Height, std::stoi(First(track, "height")));
    EXPECT_EQ(info.VideoType, DVD_STREAM_MPEG2);
    EXPECT_EQ(info.ChapterCount, static_cast<int>(Elements(track, "chapter").size()));

    std::vector<std::string> audio = Elements(track, "audio");
    ASSERT_EQ(info.AudioCount, static_cast<int>(audio.size()));
    for (size_t a = 0; a < audio.size(); ++a) {
      const TDVDAudioInfo& ours = info.Audio[a];
      std::string type = TypeNameOfLsdvdFormat(First(audio[a], "format"));
      EXPECT_EQ(std::string(ours.LangCode), First(audio[a], "langcode"));
      EXPECT_EQ(DVDPlugIn::StreamTypeName(ours.StreamType), type);
      EXPECT_EQ(ours.Channels, std::stoi(First(audio[a], "channels")));
      std::string description(ours.Description);
      // The description must end with the type and channel count, as " AC3 2ch".
      std::string tail = " " + type + " " + First(audio[a], "channels") + "ch";
      EXPECT_TRUE(description.ends_with(tail)) << description;
    }
    std::vector<std::string> subtitles = Elements(track, "subp");
    ASSERT_EQ(info.SubtitleCount, static_cast<int>(subtitles.size()));
    for (size_t s = 0; s < subtitles.size(); ++s) {
      EXPECT_EQ(std::string(info.Subtitles[s].LangCode), First(subtitles[s], "langcode"));
      // Subtitle streams are numbered 0x20 upward in the order of the title's table.
      EXPECT_EQ(info.Subtitles[s].StreamId, 0x20 + static_cast<int>(s));
    }
  }
}

std::vector<DiscCase> AllDiscs() {
  // second_unreadable is left to the test below: lsdvd itself crashes on it.
  std::vector<DiscCase> cases;
  // Every disc is tested twice, as a folder and as an ISO image.
  for (const char* disc : {"sample", "three_titles", "ntsc_wide", "ntsc_43", "no_audio", "eight_audio", "many_subs",
                           "twelve_titles", "damaged", "truncated", "bench40", "forced_captions"}) {
    cases.push_back({disc, false});
    cases.push_back({disc, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Discs, TitleRecordsTest, testing::ValuesIn(AllDiscs()),
                         [](const testing::TestParamInfo<DiscCase>& info) {
                           // Test names such as "sample_iso" or "sample_folder".
                           return info.param.disc + (info.param.image ? "_iso" : "_folder");
                         });

// The streams found with forced captions: on forced_captions the English
// one (0x21) holds a forced caption beside a normal one, the French one
// (0x20) only a normal caption; the other discs have none.
TEST(TitleRecords, StreamsWithForcedCaptionsAreMarked) {
  ASSERT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV"));
  // ForcedSubtitleStreams is a bit mask; 1u << 1 marks the second subpicture stream, 0x21, the
  // English one.
  for (const auto& [drive, forced] : {std::pair{test::DiscFolder("forced_captions"), 1u << 1},
                                      {test::DiscImage("forced_captions"), 1u << 1},
                                      {test::DiscFolder("three_titles"), 0u}, {test::DiscFolder("many_subs"), 0u}}) {
    SCOPED_TRACE(drive);
    ASSERT_GE(DVDPlugIn::EnumTitles(drive), 1);
    TDVDTitleInfo info;
    ASSERT_TRUE(DVDPlugIn::GetTitleInfo(0, info));
    EXPECT_EQ(info.ForcedSubtitleStreams, forced);
  }
}

TEST(TitleRecords, UnreadableTitleSetFailsOnlyItsTitle) {
  ASSERT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV"));
  // second_unreadable still lists all three titles; only the second one's title set cannot be
  // read.
  ASSERT_EQ(DVDPlugIn::EnumTitles(test::DiscFolder("second_unreadable")), 3);
  TDVDTitleInfo info;
  EXPECT_TRUE(DVDPlugIn::GetTitleInfo(0, info));
  EXPECT_FALSE(DVDPlugIn::GetTitleInfo(1, info));
  EXPECT_TRUE(DVDPlugIn::GetTitleInfo(2, info));
  // info now holds title 3, which is 4 s long.
  EXPECT_NEAR(info.Duration, 4.0, 0.02);
  // Indexes past the last title and below 0 are refused.
  EXPECT_FALSE(DVDPlugIn::GetTitleInfo(3, info));
  EXPECT_FALSE(DVDPlugIn::GetTitleInfo(-1, info));
}

TEST(TitleRecords, NotADvdHasNoTitles) {
  ASSERT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV"));
  std::string scratch = test::ScratchDir("not_a_dvd");
  // An empty folder, a missing path and a plain file are all not DVDs.
  for (const std::string& drive : {scratch, scratch + "/missing", test::SourceDir() + "/CMakeLists.txt"}) {
    EXPECT_LT(DVDPlugIn::EnumTitles(drive), 1) << drive;
    TDVDTitleInfo info;
    // Titles enumerated earlier on a disc must not be answered after a failed enumeration.
    EXPECT_FALSE(DVDPlugIn::GetTitleInfo(0, info)) << "a failed enumeration leaves no titles behind";
  }
}

}  // namespace
}  // namespace kx
