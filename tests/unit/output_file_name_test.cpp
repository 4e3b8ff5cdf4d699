/*
 * Tests how an output file name is chosen and then claimed. MakeOutputFileName reads the output
 * folder from the settings INI, creating it or falling back to a default folder, and returns the
 * first candidate name together with nameFor, which yields one candidate per attempt number.
 * Nothing is created until TPartFile::Reserve walks those candidates and creates a ".part" file
 * for the first free one. The holder then finishes it under a free name, finishes a stopped run
 * under a cancelled name, or discards it. LeftoverOutputFiles and RemoveLeftoverPart handle output
 * ".part" files that no live reservation holds.
 */
#include "profiles/output_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "support/test_env.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Records each shown message as "caption|text", so cases can require no message, or exactly the
// fallback warning. A yes/no question fails the test outright.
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
  // Each case works in its own scratch folder named after it, so files made for one case cannot
  // take names in another.
  const std::string dir = test::ScratchDir(std::string("output_name_") + c.name);
  const std::string out = dir + "/out";
  fs::create_directories(out);
  for (std::string file : c.existing) {
    // A leading '@' makes a symbolic link whose target does not exist; the danglingLinkIsTaken
    // case shows that such a link still takes its name.
    if (file[0] == '@')
      fs::create_symlink(dir + "/nowhere", out + "/" + file.substr(1));
    else
      std::ofstream(out + "/" + file) << "x";
  }
  const std::string ini = dir + "/settings.ini";
  // The folder is stored with a trailing slash, yet the expected name joins folder and file with a
  // single '/'.
  WriteString(ini, kSettingsSection, "OutPutDir", out + "/");
  RecordingBoxes boxes;
  const OutputFileNames names = MakeOutputFileName(ini, c.sourceName, c.extension, boxes, c.companions);
  const std::string name = names.first;
  EXPECT_EQ(name, out + "/" + c.expected);
  EXPECT_TRUE(boxes.shown.empty());
  // Nothing is created until the title's turn; then the encoder's
  // reservation of the same names takes this one, and the next call another.
  EXPECT_FALSE(fs::exists(name));
  // Reserve tries the same candidates in order and creates the first free name plus ".part", so in
  // this folder it takes the name returned above.
  TPartFile part;
  part.Reserve(names.nameFor, c.companions);
  EXPECT_EQ(part.Name(), name);
  EXPECT_TRUE(fs::is_regular_file(name + ".part"));
  // The new .part file now takes the first candidate, so a second call must return another name.
  EXPECT_NE(MakeOutputFileName(ini, c.sourceName, c.extension, boxes, c.companions).first, name);
}

// Candidates are "<stem>_(new)<ext>", then "_(new_1)", "_(new_2)" and so on. A name is taken by a
// file, a dangling link or a ".part" of it. With companions, the companion extension under the
// same stem, or its ".part", also takes it. Only the last extension of the source is dropped, as
// "clip.part.vob" keeping "clip.part" shows, and a different extension makes a separate name.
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
                      // Another run writes it, or a dead run left it.
                      NameCase{"partFileIsTaken", "clip", ".mp4", {"clip_(new).mp4.part"}, "clip_(new_1).mp4"},
                      // The pair takes one name: a taken .srt (or its .part) or output moves both on.
                      NameCase{"companionTaken", "clip", ".mp4", {"clip_(new).srt", "clip_(new_1).mp4"},
                               "clip_(new_2).mp4", {".srt"}},
                      NameCase{"companionPartIsTaken", "clip", ".mp4", {"clip_(new).srt.part"}, "clip_(new_1).mp4",
                               {".srt"}},
                      NameCase{"companionFree", "clip", ".mp4", {}, "clip_(new).mp4", {".srt"}}),
    [](const auto& info) { return info.param.name; });

TEST(OutputFileName, CreatesAMissingFolder) {
  const std::string dir = test::ScratchDir("output_name_missing_folder");
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir + "/a/b");
  RecordingBoxes boxes;
  EXPECT_EQ(MakeOutputFileName(ini, "clip", ".mp4", boxes).first, dir + "/a/b/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(dir + "/a/b"));
  EXPECT_TRUE(boxes.shown.empty());
}

// HOME points at the scratch folder so the default folder lands inside it. A regular file named
// "file" makes the configured "file/out" impossible to create.
TEST(OutputFileName, FolderThatCannotBeMadeFallsBackToTheDefault) {
  const std::string dir = test::ScratchDir("output_name_fallback");
  const std::string oldHome = std::getenv("HOME");
  setenv("HOME", dir.c_str(), 1);
  std::ofstream(dir + "/file") << "x";
  const std::string ini = dir + "/settings.ini";
  const std::string blocked = dir + "/file/out";
  WriteString(ini, kSettingsSection, "OutPutDir", blocked);
  RecordingBoxes boxes;
  const std::string name = MakeOutputFileName(ini, "clip", ".mp4", boxes).first;
  setenv("HOME", oldHome.c_str(), 1);

  EXPECT_EQ(name, dir + "/tarnwell/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(dir + "/tarnwell"));
  // The fallback folder replaces the blocked one in the settings, so later calls read a folder
  // that exists.
  EXPECT_EQ(ReadString(ini, kSettingsSection, "OutPutDir", ""), dir + "/tarnwell");
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Warning|Cannot create output directory:" + blocked +
                                                  ".It will create default directory " + dir + "/tarnwell!"});
}

// The 300-byte stem plus "_(new)" and ".mp4" makes a 310-byte file name. It must raise FileError
// naming the full path rather than shorten the stem.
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
  // The folder itself is made, since is_empty needs it to exist, but no file or ".part" is left in
  // it.
  EXPECT_TRUE(fs::is_empty(dir + "/out"));
}

// A finished file gets its name and never replaces one that appeared
// meanwhile; an unfinished one goes.
TEST(OutputFileName, PartFileGetsAFreeNameWhenFinished) {
  const std::string dir = test::ScratchDir("output_name_finish");
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir);
  RecordingBoxes boxes;
  const OutputFileNames names = MakeOutputFileName(ini, "a", ".mp4", boxes);
  TPartFile finished, dropped;
  // Both holders reserve from the same candidates: finished takes "a_(new)" by its .part, so
  // dropped finds that name taken and gets "a_(new_1)".
  finished.Reserve(names.nameFor);
  dropped.Reserve(names.nameFor);
  EXPECT_EQ(dropped.Name(), dir + "/a_(new_1).mp4");
  std::ofstream(dir + "/a_(new).mp4") << "another program's";
  // Finish looks for a free final name again. a_(new).mp4 now exists and a_(new_1).mp4.part is
  // still held, so the file ends as a_(new_2).mp4 and the other program's file is untouched.
  EXPECT_EQ(finished.Finish(names.nameFor), dir + "/a_(new_2).mp4");
  dropped.Discard();
  EXPECT_FALSE(fs::exists(dir + "/a_(new_1).mp4.part"));
  EXPECT_FALSE(fs::exists(dir + "/a_(new).mp4.part"));
  std::ifstream kept(dir + "/a_(new).mp4");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another program's");
}

struct StoppedCase {
  const char* name;
  const char* output;                  // the reserved output, in the test's folder
  std::vector<const char*> existing;   // files already there
  const char* kept;                    // where the stopped run's file is afterwards
  std::vector<std::string> companions = {};
};

// gtest calls this PrintTo for a failing parameter, so the case name is printed instead of the
// struct's bytes.
void PrintTo(const StoppedCase& c, std::ostream* out) { *out << c.name; }

class StoppedRunFileTest : public ::testing::TestWithParam<StoppedCase> {};

// A stopped run's file plays only to where it stopped: it goes straight from
// ".part" to a name that says so, never through the whole title's name, and
// never replaces a file.
TEST_P(StoppedRunFileTest, IsNamedAsCancelled) {
  const StoppedCase& c = GetParam();
  const std::string dir = test::ScratchDir(std::string("output_name_stopped_") + c.name) + "/";
  const std::string output = dir + c.output;
  fs::create_directories(fs::path(output).parent_path());
  for (const char* name : c.existing) std::ofstream(dir + name) << "earlier " << name;
  TPartFile part;
  // The name source gives the output only on attempt 0 and an empty string afterwards, so the
  // reservation lands on exactly that name.
  part.Reserve([&](int attempt) { return attempt == 0 ? output : std::string(); });
  std::ofstream(part.PartName()) << "partial picture";
  // CancelledName turns the output name into its cancelled candidates, and the second source
  // offers no further names. Companions make a cancelled name taken when its companion file
  // exists.
  EXPECT_EQ(part.FinishStopped(CancelledName, [](int) { return std::string(); }, c.companions), dir + c.kept);
  std::ifstream kept(dir + c.kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "partial picture");
  EXPECT_FALSE(fs::exists(part.PartName()));
  for (const char* name : c.existing) {
    std::ifstream earlier(dir + name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), std::string("earlier ") + name);
  }
}

// At 250 bytes the output fits, but "_cancelled" would make 260, past the 255-byte limit, so the
// stopped file keeps the output name instead of being cut.
const std::string kLongName = std::string(240, 'n') + "_(new).mp4";  // 250 bytes: "_cancelled" makes 260

// "_cancelled" goes before the last extension of the file name only, so the dot in "out.v2" is
// ignored and a name without an extension just gets the suffix. A taken cancelled name, its
// ".part", or a companion's cancelled name moves the result on to "_1", "_2".
INSTANTIATE_TEST_SUITE_P(
    Names, StoppedRunFileTest,
    ::testing::Values(
        StoppedCase{"plain", "T_(new).mp4", {}, "T_(new)_cancelled.mp4"},
        StoppedCase{"nameTaken", "T_(new).mp4", {"T_(new)_cancelled.mp4", "T_(new)_cancelled_1.mp4.part"},
                    "T_(new)_cancelled_2.mp4"},
        StoppedCase{"subRipNameTaken", "T_(new).mp4", {"T_(new)_cancelled.srt"}, "T_(new)_cancelled_1.mp4", {".srt"}},
        StoppedCase{"noExtensionDottedFolder", "out.v2/T_(new)", {}, "out.v2/T_(new)_cancelled"},
        StoppedCase{"tooLongKeepsItsName", kLongName.c_str(), {}, kLongName.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

// Leftovers are the ".part" files of outputs (and their SubRip files) that
// no live run writes.
TEST(OutputFileName, LeftoversAreOurUnlockedPartFiles) {
  const std::string dir = test::ScratchDir("output_name_leftovers");
  // Only ".part" files named like outputs count: "_(new)" or "_(new_N)" with a number N before the
  // extension. A foreign name, a counter that is not a number, and a finished output are not
  // leftovers.
  for (const char* name : {"DVD Title 1_(new).mp4.part", "DVD Title 1_(new).srt.part", "DVD Title 2_(new_12).avi.part",
                           "download.zip.part",
                           "clip_(new_x).mp4.part", "DVD Title 3_(new).mp4"})
    std::ofstream(dir + "/" + name) << "x";
  const std::string ini = dir + "/settings.ini";
  WriteString(ini, kSettingsSection, "OutPutDir", dir);
  RecordingBoxes boxes;
  TPartFile live;
  // live holds its reservation for the rest of the test, so its ".part" is neither listed nor
  // removed.
  live.Reserve(MakeOutputFileName(ini, "DVD Title 4", ".mp4", boxes).nameFor);
  EXPECT_EQ(LeftoverOutputFiles(dir),
            (std::vector<std::string>{dir + "/DVD Title 1_(new).mp4.part", dir + "/DVD Title 1_(new).srt.part",
                                      dir + "/DVD Title 2_(new_12).avi.part"}));
  EXPECT_FALSE(RemoveLeftoverPart(live.PartName())) << "a live run's file stays";
  EXPECT_TRUE(RemoveLeftoverPart(dir + "/DVD Title 1_(new).mp4.part"));
  EXPECT_FALSE(fs::exists(dir + "/DVD Title 1_(new).mp4.part"));
}

}  // namespace
}  // namespace kx
