// The program installed into a prefix of its own, as `cmake --install` lays it
// out: the installed kestrix-cli lists and converts a test disc, the installed
// window starts and finds its shared files, and the desktop files pass the
// desktop's own validators.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "profiles/profile_files.h"
#include "support/decoded_media.h"
#include "support/run_program.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr char kAppId[] = "com.example.kestrix.DvdToZune";

class InstalledTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = test::ScratchDir("installed") + "/prefix";
    const test::ProgramResult install = test::RunProgram({"cmake", "--install", test::BuildDir(), "--prefix", prefix_});
    ASSERT_EQ(install.exitCode, 0) << install.output;
  }

  static std::string Installed(const std::string& program) { return prefix_ + "/bin/" + program; }

  // Runs with a settings folder and home of its own in `dir`.
  static test::ProgramResult Run(const std::vector<std::string>& argv, const std::string& dir) {
    fs::create_directories(dir + "/home");
    return test::RunProgram(argv, {"KESTRIX_CONFIG_DIR=" + dir + "/config", "HOME=" + dir + "/home"});
  }

  static inline std::string prefix_;
};

TEST_F(InstalledTest, CommandLineListsAndConverts) {
  const std::string dir = test::ScratchDir("installed_cli");
  EXPECT_EQ(Run({Installed("kestrix-cli"), "--version"}, dir).output, "kestrix-cli 3.2.0.0\n");

  const test::ProgramResult titles = Run({Installed("kestrix-cli"), "list", test::DiscImage("three_titles")}, dir);
  EXPECT_EQ(titles.exitCode, 0) << titles.output;
  EXPECT_NE(titles.output.find("DVD Title 3   0:00:08"), std::string::npos) << titles.output;

  const std::string out = dir + "/out";
  const test::ProgramResult converted = Run(
      {Installed("kestrix-cli"), "convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "2+2", "--out", out},
      dir);
  ASSERT_EQ(converted.exitCode, 0) << converted.output;
  const test::DecodedMedia media = test::DecodeFile(out + "/DVD Title 3_(new).mp4", 10);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_NEAR(media.frames.back().seconds, 2.0, 0.2);
}

TEST_F(InstalledTest, WindowStartsWithItsSharedFiles) {
  // The window runs until it is closed; the timeout ends it. By then its
  // first show has copied the installed profile files into the settings
  // folder, which it can only do when it found the shared files.
  const std::string dir = test::ScratchDir("installed_window");
#ifdef __SANITIZE_THREAD__
  const char* seconds = "30";  // the sanitizer makes the first show slow
#else
  const char* seconds = "6";
#endif
  const test::ProgramResult window = Run({"timeout", seconds, Installed("kestrix"), test::DiscImage("three_titles")}, dir);
  EXPECT_EQ(window.exitCode, 124) << "ended before the timeout: " << window.output;
  EXPECT_TRUE(fs::exists(dir + "/config/" + kFormatIniFile));
  EXPECT_TRUE(fs::exists(dir + "/config/" + kSettingsIniFile));
}

TEST_F(InstalledTest, DesktopFilesPassTheValidators) {
  const std::string desktop = prefix_ + "/share/applications/" + kAppId + ".desktop";
  const test::ProgramResult entry = test::RunProgram({"desktop-file-validate", desktop});
  EXPECT_EQ(entry.exitCode, 0) << entry.output;
  EXPECT_EQ(entry.output, "");
  const std::string metainfo = prefix_ + "/share/metainfo/" + kAppId + ".metainfo.xml";
  const test::ProgramResult appstream = test::RunProgram({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo});
  EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
  for (const std::string& icon : {std::string("scalable/apps/") + kAppId + ".svg", std::string("256x256/apps/") + kAppId + ".png"})
    EXPECT_TRUE(fs::exists(prefix_ + "/share/icons/hicolor/" + icon)) << icon;
  EXPECT_TRUE(fs::exists(prefix_ + "/share/man/man1/kestrix-cli.1"));
}

// The manual that Help and F1 open is installed with every picture it shows.
TEST_F(InstalledTest, ManualComesWithItsPictures) {
  const std::string manual = prefix_ + "/share/kestrix/data/manual/";
  std::ifstream in(manual + "index.html");
  ASSERT_TRUE(in) << manual;
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex picture("<img src=\"([^\"]+)\"");
  int shown = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), picture); it != std::sregex_iterator(); ++it) {
    ++shown;
    EXPECT_TRUE(fs::is_regular_file(manual + (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace kx
