// A settings file that cannot be read for the current profile, or that names
// no profile, never turns a video profile into a sound-only file: the
// profile's installed defaults are used and the user is told which file and
// what to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/atomic_file.h"
#include "profiles/profile_files.h"
#include "support/cli_program.h"
#include "support/decoded_media.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Used instead of EXPECT_EQ so only one part of the warning has to match the program's longer
// output.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The installed settings file, read whole; most cases damage this text so that only the damage
// differs from a valid file.
std::string Installed() { return ReadWholeFile(InstalledIniPath(kSettingsIniFile)); }

// Replaces every occurrence of from with to; the search resumes after the inserted text, so a to
// that contains from is never replaced again, e.g. "a\nb\n" with "\n" to "\r" gives "a\rb\r".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// UTF-16LE with its byte order mark FF FE: each ASCII byte is followed by a zero byte, so "A"
// becomes FF FE 41 00, which a byte-wise INI reader cannot parse.
std::string Utf16(const std::string& ascii) {
  std::string text = "\xff\xfe";
  for (char c : ascii) text += std::string{c, '\0'};
  return text;
}

// Since 131 is odd, every 256 consecutive values of i hit each byte value once, so the 4096 bytes
// hold 16 rounds of all 256 values, NULs and line breaks included.
std::string Junk() {
  std::string text;
  for (int i = 0; i < 4096; ++i) text += static_cast<char>((i * 131 + 7) % 256);
  return text;
}

// name labels both the test instance and the CLI's own folder; contents makes the bytes of the
// settings file.
struct BrokenCase {
  const char* name;
  std::string (*contents)();
  const char* told;  // part of the warning
};

class BrokenSettingsTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenSettingsTest, VideoProfileKeepsItsPictureAndSaysWhy) {
  const BrokenCase& c = GetParam();
  const test::CliProgram cli(std::string("broken_settings_") + c.name);
  fs::create_directories(fs::path(cli.SettingsIni()).parent_path());
  // Binary mode keeps the carriage returns and zero bytes exactly as the case made them.
  std::ofstream(cli.SettingsIni(), std::ios::binary) << c.contents();

  // This first run must still list profile 1 as the default, marked by the asterisk.
  const test::ProgramResult profiles = cli.Run({"profiles"});
  EXPECT_EQ(profiles.exitCode, 0) << profiles.output;
  EXPECT_TRUE(Contains(profiles.output, "  * 1  ZUNE - MPEG-4 AVC Video (*.mp4)\n")) << profiles.output;

  const test::ProgramResult result =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "0+1", "--out", cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(Contains(result.output, c.told)) << result.output;
  const test::DecodedMedia media = test::DecodeFile(cli.Out() + "/DVD Title 3_(new).mp4", 10);
  // Frames and samples both present show the video profile was not turned into a sound-only one.
  EXPECT_FALSE(media.frames.empty()) << "no picture in the file";
  EXPECT_FALSE(media.samples.empty()) << "no sound in the file";
}

constexpr char kUnreadable[] = "(its section [formatInfo1] is missing or the file is not a readable INI file): the "
                               "installed defaults from ";

// Each instance is named after its case, so the names must stay unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsTest,
    ::testing::Values(
        BrokenCase{"empty", [] { return std::string(); }, kUnreadable},
        BrokenCase{"noProfileSection", [] { return std::string("[settings]\nFormatCode=1\n"); }, kUnreadable},
        BrokenCase{"crOnlyLines", [] { return Replaced(Installed(), "\n", "\r"); }, kUnreadable},
        BrokenCase{"utf16", [] { return Utf16(Installed()); }, kUnreadable},
        BrokenCase{"binaryJunk", Junk, kUnreadable},
        BrokenCase{"code99999", [] { return Replaced(Installed(), "FormatCode=1", "FormatCode=99999"); },
                   "names the format code 99999, which is no profile: the default profile \"ZUNE - MPEG-4 AVC Video "
                   "(*.mp4)\" (1) is used. Choose a profile under Output Format to store it."},
        BrokenCase{"codeMinus1", [] { return Replaced(Installed(), "FormatCode=1", "FormatCode=-1"); },
                   "names the format code -1, which is no profile"},
        // 3 would be the fourth entry of the first group, which has three.
        BrokenCase{"code3", [] { return Replaced(Installed(), "FormatCode=1", "FormatCode=3"); },
                   "names the format code 3, which is no profile"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx
