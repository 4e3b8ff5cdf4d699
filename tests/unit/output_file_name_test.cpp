#include "profiles/output_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class RecordingBoxes : public MessageBoxes {
 public:
  void Show(const std::string& caption, const std::string& text, MessageIcon) override {
    shown.push_back(caption + "|" + text);
  }
  bool AskYesNo(const std::string&, const std::string&) override {
    ADD_FAILURE() << "naming an output asks nothing";
    return false;
  }
  std::vector<std::string> shown;
};

struct NameCase {
  const char* name;
  const char* sourceName;
  const char* extension;
  std::vector<const char*> existing;  // files in the output folder; "@x" is a dangling link named x
  const char* expected;               // file name in the output folder
  std::vector<std::string> companions = {};  // reserved beside it (".srt")
};

class OutputFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputFileNameTest, PicksTheFirstFreeName) {
  const NameCase& c = GetParam();
  const std::string dir = test::ScratchDir(std::string("output_name_") + c.name);
  const std::string out = dir + "/out";
  fs::create_directories(out);
  for (std::string file : c.existing) {
    if (file[0] == '@')
      fs::create_symlink(dir + "/nowhere", out + "/" + file.substr(1));
    else
      std::ofstream(out + "/" + file) << "x";
  }
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", out + "/");
  RecordingBoxes boxes;
  const std::string name = MakeOutputFileName(ini, c.sourceName, c.extension, boxes, c.companions);
  EXPECT_EQ(name, out + "/" + c.expected);
  EXPECT_TRUE(boxes.shown.empty());
  // The name is reserved, with its companions: the next call picks another one.
  EXPECT_TRUE(fs::is_regular_file(name));
  const std::string stem = name.substr(0, name.size() - std::string(c.extension).size());
  for (const std::string& companion : c.companions) EXPECT_EQ(fs::file_size(stem + companion), 0u) << companion;
  EXPECT_NE(MakeOutputFileName(ini, c.sourceName, c.extension, boxes, c.companions), name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileNameTest,
    ::testing::Values(NameCase{"free", "DVD Title 1", ".mp4", {}, "DVD Title 1_(new).mp4"},
                      NameCase{"twoTaken", "clip", ".mp4", {"clip_(new).mp4", "clip_(new_1).mp4"},
                               "clip_(new_2).mp4"},
                      // Counting starts at 1 on every call, so a gap is filled first.
                      NameCase{"gapFilled", "clip", ".mp4", {"clip_(new).mp4", "clip_(new_2).mp4"},
                               "clip_(new_1).mp4"},
                      NameCase{"otherExtensionFree", "clip", ".avi", {"clip_(new).mp4"}, "clip_(new).avi"},
                      NameCase{"pathAndExtensionDropped", "/media/disc/clip.part.vob", ".mp3", {},
                               "clip.part_(new).mp3"},
                      NameCase{"danglingLinkIsTaken", "clip", ".mp4", {"@clip_(new).mp4"}, "clip_(new_1).mp4"},
                      // The pair takes one name: a taken .srt or output moves both on.
                      NameCase{"companionTaken", "clip", ".mp4", {"clip_(new).srt", "clip_(new_1).mp4"},
                               "clip_(new_2).mp4", {".srt"}},
                      NameCase{"companionFree", "clip", ".mp4", {}, "clip_(new).mp4", {".srt"}}),
    [](const auto& info) { return info.param.name; });

TEST(OutputFileName, CreatesAMissingFolder) {
  const std::string dir = test::ScratchDir("output_name_missing_folder");
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir + "/a/b");
  RecordingBoxes boxes;
  EXPECT_EQ(MakeOutputFileName(ini, "clip", ".mp4", boxes), dir + "/a/b/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(dir + "/a/b"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(OutputFileName, FolderThatCannotBeMadeFallsBackToTheDefault) {
  const std::string dir = test::ScratchDir("output_name_fallback");
  const std::string oldHome = std::getenv("HOME");
  setenv("HOME", dir.c_str(), 1);
  std::ofstream(dir + "/file") << "x";
  const std::string ini = dir + "/settings.ini";
  const std::string blocked = dir + "/file/out";
  WriteString(ini, kSettingsSection, "OutPutDir", blocked);
  RecordingBoxes boxes;
  const std::string name = MakeOutputFileName(ini, "clip", ".mp4", boxes);
  setenv("HOME", oldHome.c_str(), 1);

  EXPECT_EQ(name, dir + "/tarnwell/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(dir + "/tarnwell"));
  EXPECT_EQ(ReadString(ini, kSettingsSection, "OutPutDir", ""), dir + "/tarnwell");
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Warning|Cannot create output directory:" + blocked +
                                                  ".It will create default directory " + dir + "/tarnwell!"});
}

TEST(OutputFileName, NameTooLongForTheFileSystemIsRefusedNotCut) {
  const std::string dir = test::ScratchDir("output_name_too_long");
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir + "/out");
  RecordingBoxes boxes;
  const std::string source(300, 'n');  // a file name holds at most 255 bytes
  try {
    MakeOutputFileName(ini, source, ".mp4", boxes);
    ADD_FAILURE() << "a name of 300 bytes was accepted";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The output file name is too long for the file system: " + dir + "/out/" + source + "_(new).mp4");
  }
  EXPECT_TRUE(fs::is_empty(dir + "/out"));
}

TEST(OutputFileName, ReleasingRemovesOnlyAnUnwrittenReservation) {
  const std::string dir = test::ScratchDir("output_name_release");
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir);
  RecordingBoxes boxes;
  const std::string unused = MakeOutputFileName(ini, "a", ".mp4", boxes);
  const std::string written = MakeOutputFileName(ini, "b", ".mp4", boxes);
  std::ofstream(written) << "data";
  ReleaseOutputFileName(unused);
  ReleaseOutputFileName(written);
  EXPECT_FALSE(fs::exists(unused));
  EXPECT_TRUE(fs::exists(written));
}

}  // namespace
}  // namespace kx
