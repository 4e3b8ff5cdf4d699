#include "profiles/profile_choice_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Every installed profile can be converted as it is.
TEST(ProfileChoiceCheck, InstalledProfilesPass) {
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  const auto groups = ProfileGroups();
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t e = 0; e < groups[g].names.size(); ++e) {
      const int code = FormatCode(static_cast<int>(g), static_cast<int>(e));
      EXPECT_EQ(ProfileChoiceProblem(ini, code), "") << "profile " << code;
    }
}

struct ChoiceCase {
  const char* name;
  int code;
  const char* key;
  const char* value;
  const char* problem;  // part of the text; empty: none
};

class ProfileChoiceCheckTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProfileChoiceCheckTest, NamesTheValueAndWhatToDo) {
  const ChoiceCase& c = GetParam();
  const std::string dir = test::ScratchDir(std::string("profile_choice_") + c.name);
  const ProfileIniFiles ini{dir + "/format.ini", dir + "/settings.ini"};
  fs::copy_file(InstalledIniPath(kFormatIniFile), ini.format);
  fs::copy_file(InstalledIniPath(kSettingsIniFile), ini.settings);
  WriteString(ini.settings, FormatSection(c.code), c.key, c.value);
  const std::string problem = ProfileChoiceProblem(ini, c.code);
  if (std::string(c.problem).empty()) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.value), std::string::npos) << problem;
    EXPECT_NE(problem.find("Please choose another value in the profile's settings."), std::string::npos) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileChoiceCheckTest,
    ::testing::Values(
        // The filter graph failed on it deep in the run.
        ChoiceCase{"oddSize", 1, "paraVideoSize", "321x241", "has an odd side: the encoders take even widths and "
                                                             "heights only (such as 322x242)"},
        // Converted at 320 by the title's height, exit 0.
        ChoiceCase{"threeNumbers", 1, "paraVideoSize", "320x240x2", "is not two whole numbers WIDTHxHEIGHT"},
        ChoiceCase{"letters", 1, "paraVideoSize", "abcx240", "is not two whole numbers WIDTHxHEIGHT"},
        // No "x" at all: the builder asks whether to take 320x240.
        ChoiceCase{"noX", 1, "paraVideoSize", "320", ""},
        ChoiceCase{"asSource", 1, "paraVideoSize", "as source", ""},
        // Today's profiles name a box the title's own size is fitted into.
        ChoiceCase{"upTo", 300, "paraVideoSize", "up to 854x480", ""},
        ChoiceCase{"upToOdd", 300, "paraVideoSize", "up to 853x480", "has an odd side"},
        ChoiceCase{"copiedSound", 302, "paraAudioEncoder", "copy", ""},
        // Silently became the container's H.264.
        ChoiceCase{"unknownVideoEncoder", 1, "paraVideoEncoder", "x264x", "is not an encoder this program has"},
        ChoiceCase{"audioNameAsVideo", 1, "paraVideoEncoder", "libmp3lame", "is not an encoder this program has"},
        ChoiceCase{"containerDefault", 1, "paraVideoEncoder", "mov", ""},
        ChoiceCase{"unknownAudioEncoder", 200, "paraAudioEncoder", "nosuchsound", "is not an encoder this program has"},
        // "Could not write header" at the run.
        ChoiceCase{"rawvideoInMp4", 1, "paraVideoEncoder", "rawvideo", "cannot be written into ipod files"},
        ChoiceCase{"h263InMp4", 1, "paraVideoEncoder", "h263", "cannot be written into ipod files"},
        ChoiceCase{"flacInMp4", 1, "paraAudioEncoder", "flac", "cannot be written into ipod files"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
