// kestrix-cli given a wrong input, a wrong profile value or a wrong
// environment: it says once what is wrong, with the value, and what to do;
// it never converts something else with exit 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "support/cli_program.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// What a case runs: the arguments after "convert" and extra variables.
struct Call {
  std::vector<std::string> args;
  std::vector<std::string> environment{};
  test::Hardship hardship{};
};

struct MessageCase {
  const char* name;
  std::function<Call(const test::CliProgram&)> prepare;
  int exitCode;
  std::function<std::string(const test::CliProgram&)> told;  // said exactly once
};

std::vector<std::string> ConvertTitle3(const test::CliProgram& cli, const std::string& drive) {
  return {"convert", drive, "--title", "3", "--trim", "0+1", "--out", cli.Out()};
}

// The settings file in place, with one value of the default profile changed.
Call WithProfileValue(const test::CliProgram& cli, const char* key, const char* value) {
  if (cli.Run({"profiles"}).exitCode != 0) return {};
  WriteString(cli.SettingsIni(), FormatSection(kDefaultFormatCode), key, value);
  return {ConvertTitle3(cli, test::DiscFolder("three_titles"))};
}

constexpr char kNameADisc[] = " Name a DVD drive, an ISO image or a folder holding VIDEO_TS.";

class CliMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CliMessageTest, SaysOnceWhatIsWrongAndWhatToDo) {
  const MessageCase& c = GetParam();
  const test::CliProgram cli(std::string("cli_message_") + c.name);
  const Call call = c.prepare(cli);
  ASSERT_FALSE(call.args.empty());
  const test::ProgramResult result = cli.Run(call.args, call.hardship, call.environment);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
  EXPECT_EQ(CountOf(result.output, c.told(cli)), 1u) << result.output;
  if (c.exitCode != 0) EXPECT_TRUE(cli.OutputFiles().empty()) << "nothing converted";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMessageTest,
    ::testing::Values(
        // All three said "Can't find a DVD Disk!" and nothing more.
        MessageCase{"missingImage",
                    [](const auto& cli) { return Call{ConvertTitle3(cli, cli.Dir() + "/nonexistent.iso")}; }, 1,
                    [](const auto& cli) {
                      return "Can't find a DVD Disk!\n" + cli.Dir() + "/nonexistent.iso: No such file or directory." +
                             kNameADisc;
                    }},
        MessageCase{"emptyName", [](const auto&) { return Call{{"list", ""}}; }, 1,
                    [](const auto&) {
                      return std::string("Can't find a DVD Disk!\nNo drive, image or folder was named.") + kNameADisc;
                    }},
        MessageCase{"symlinkLoop",
                    [](const auto& cli) {
                      fs::create_symlink(cli.Dir() + "/b", cli.Dir() + "/a");
                      fs::create_symlink(cli.Dir() + "/a", cli.Dir() + "/b");
                      return Call{ConvertTitle3(cli, cli.Dir() + "/a")};
                    },
                    1,
                    [](const auto& cli) {
                      return cli.Dir() + "/a: Too many levels of symbolic links." + kNameADisc;
                    }},
        // Was printed twice.
        MessageCase{"notADisc",
                    [](const auto& cli) {
                      std::ofstream(cli.Dir() + "/notes.txt") << "not a disc\n";
                      return Call{ConvertTitle3(cli, cli.Dir() + "/notes.txt")};
                    },
                    1, [](const auto&) { return std::string("No DVD title(s) found. Maybe not a valid DVD."); }},
        // Was "filesystem error: temp_directory_path".
        MessageCase{"missingTmpdir",
                    [](const auto& cli) {
                      return Call{ConvertTitle3(cli, test::DiscFolder("three_titles")),
                                  {"TMPDIR=" + cli.Dir() + "/no_such_folder"}};
                    },
                    1,
                    [](const auto& cli) {
                      return "The temporary folder " + cli.Dir() +
                             "/no_such_folder (TMPDIR) is not a folder: set TMPDIR to a folder that exists, or "
                             "unset it.";
                    }},
        // A settings folder that cannot be made (read-only, or under a
        // file): the installed settings convert, with a warning.
        MessageCase{"settingsFolderCannotBeMade",
                    [](const auto& cli) {
                      std::ofstream(cli.Dir() + "/file") << "x";
                      Call call{ConvertTitle3(cli, test::DiscFolder("three_titles")),
                                {"KESTRIX_CONFIG_DIR=" + cli.Dir() + "/file/config"}};
                      call.args.insert(call.args.end(), {"--profile", "1"});
                      return call;
                    },
                    0, [](const auto&) { return std::string(" The installed settings are used for this run.\n"); }},
        // Failed in the filter graph.
        MessageCase{"oddFrameSize", [](const auto& cli) { return WithProfileValue(cli, "paraVideoSize", "321x241"); },
                    1,
                    [](const auto&) {
                      return std::string("The frame size 321x241 of the profile \"ZUNE - MPEG-4 AVC Video (*.mp4)\" "
                                         "has an odd side: the encoders take even widths and heights only (such as "
                                         "322x242). Please choose another value in the profile's settings.");
                    }},
        // Converted at 320 by the title's height, exit 0.
        MessageCase{"threeNumbers",
                    [](const auto& cli) { return WithProfileValue(cli, "paraVideoSize", "320x240x2"); }, 1,
                    [](const auto&) { return std::string("The frame size 320x240x2 of the profile"); }},
        // Silently became H.264.
        MessageCase{"unknownEncoder",
                    [](const auto& cli) { return WithProfileValue(cli, "paraVideoEncoder", "x265"); }, 1,
                    [](const auto&) {
                      return std::string("The video encoder \"x265\" of the profile \"ZUNE - MPEG-4 AVC Video "
                                         "(*.mp4)\" is not an encoder this program has.");
                    }},
        // "Could not write header".
        MessageCase{"flacInMp4", [](const auto& cli) { return WithProfileValue(cli, "paraAudioEncoder", "flac"); },
                    1,
                    [](const auto&) {
                      return std::string("The audio encoder \"flac\" of the profile \"ZUNE - MPEG-4 AVC Video "
                                         "(*.mp4)\" cannot be written into ipod files.");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Past the limit of open files the settings read as their defaults: titles
// went to the default folder ("Cannot create ~/…: Too many open files") or
// would have converted with the default profile. Each is left out with the
// limit named, and nothing is written anywhere.
TEST(CliMessage, TitlesPastTheLimitOfOpenFilesAreLeftOutWithTheLimit) {
  const test::CliProgram cli("cli_message_open_files");
  test::Hardship hardship;
  hardship.openFilesLimit = 10;
  const test::ProgramResult result = cli.Run(
      {"convert", test::DiscImage("twelve_titles"), "--parallel", "1", "--trim", "0+1", "--out", cli.Out()}, hardship);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  for (int title = 1; title <= 12; ++title)
    EXPECT_EQ(CountOf(result.output, "DVD Title " + std::to_string(title) +
                                         " could not be converted: too many files are open (Too many open files; "
                                         "the limit is 10 files, ulimit -n): convert fewer titles in one run or "
                                         "raise the limit\n"),
              1u)
        << result.output;
  EXPECT_EQ(CountOf(result.output, "Cannot create"), 0u) << result.output;
  EXPECT_TRUE(cli.OutputFiles().empty());
  EXPECT_FALSE(fs::exists(cli.Dir() + "/home/tarnwell")) << "the default folder";
}

}  // namespace
}  // namespace kx
