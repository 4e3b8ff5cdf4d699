// Conversion start on real test discs: which rows become tasks, in which
// order, what the user is told, and the option records of a title's task.
#include "conversion/conversion_start.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "dvd/dvd_plug_in.h"
#include "engine/component/main_thread_queue.h"
#include "profiles/profile_catalogue.h"
#include "conversion/output_naming.h"
#include "profiles/profile_files.h"
#include "profiles/text_subtitles.h"
#include "support/scripted_messages.h"
#include "support/test_env.h"

namespace kx {
namespace {

AskYesNo NoQuestion() {
  return [](const std::string&, const std::string& text) {
    ADD_FAILURE() << "asked: " << text;
    return false;
  };
}

// A configuration folder as a first start leaves it, with the output folder
// in the test's scratch folder.
struct Config {
  explicit Config(const std::string& name) : dir(test::ScratchDir(name)) {
    ini = {dir + "/config/" + kFormatIniFile, dir + "/config/" + kSettingsIniFile};
    InstallProfileFiles(ini.format, ini.settings);
    WriteString(ini.settings, kSettingsSection, "OutPutDir", dir + "/out");
  }
  std::string dir;
  ProfileIniFiles ini;
};

// The title list of a disc: one ticked row per title index, as the disc
// opening makes them (an unreadable title gets an empty record).
struct TitleList {
  TitleList(const std::string& drive, std::vector<int> titleIndexes) {
    EXPECT_TRUE(DVDPlugIn::LoadDVDLib(test::BuildDir() + "/LibAV"));
    EXPECT_GE(DVDPlugIn::EnumTitles(drive), 1);
    for (int index : titleIndexes) {
      TDVDTitleInfo info{};
      DVDPlugIn::GetTitleInfo(index, info);
      records.push_back(NewTitleJob(index, info));
    }
    for (size_t i = 0; i < records.size(); ++i)
      rows.push_back({"DVD Title " + std::to_string(titleIndexes[i] + 1), true, &records[i]});
  }
  std::vector<TlvFilesRecord> records;
  std::vector<TitleRowRef> rows;
};

TEST(ConversionStart, TickedRowsBecomeTasksInListOrder) {
  Config config("conversion_start_order");
  const std::string drive = test::DiscFolder("three_titles");
  TitleList list(drive, {0, 0, 1, 2});
  list.rows[0].Ticked = false;
  TFFEncoder encoder;
  test::ScriptedMessages boxes;
  const StartedConversion started = StartConversion(list.rows, drive, config.ini, encoder, boxes);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(started.Ready);
  EXPECT_EQ(started.TaskRows, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(encoder.TasksCount(), 3);
  EXPECT_EQ(started.OutputFiles, (std::vector<std::string>{config.dir + "/out/DVD Title 1_(new).mp4",
                                                           config.dir + "/out/DVD Title 2_(new).mp4",
                                                           config.dir + "/out/DVD Title 3_(new).mp4"}));
  EXPECT_TRUE(encoder.Preview());
  // The zoom mode comes from the profile, for ticked rows only.
  EXPECT_EQ(list.records[0].Zoom, "");
  EXPECT_EQ(list.records[1].Zoom, ReadString(config.ini.settings, FormatSection(kDefaultFormatCode), "paraZoom", "?"));
}

// "Name files after the disc": the image's volume label, a folder's name
// when it has none; two discs' titles no longer share "DVD Title 1".
TEST(ConversionStart, FilesAreNamedAfterTheDiscWhenChosen) {
  struct Case {
    std::string drive;
    const char* named;
  };
  const Case cases[] = {{test::DiscImage("three_titles"), "KX_THREE_TITLES - Title 2_(new).mp4"},
                        {test::DiscFolder("three_titles"), "three_titles - Title 2_(new).mp4"},
                        {test::DiscFolder("three_titles") + "/VIDEO_TS/", "three_titles - Title 2_(new).mp4"}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    Config config("conversion_start_disc_names_" + std::to_string(++round));
    StoreNameAfterDisc(config.ini.settings, true);
    TitleList list(c.drive, {1});
    TFFEncoder encoder;
    test::ScriptedMessages boxes;
    const StartedConversion started = StartConversion(list.rows, c.drive, config.ini, encoder, boxes);
    ASSERT_TRUE(started.Ready);
    EXPECT_EQ(started.OutputFiles, std::vector<std::string>{config.dir + "/out/" + c.named});
    encoder.ClearTasks();
  }
}

// A label or folder name is disc data: it never leads out of the output
// folder nor hides the file.
TEST(OutputNaming, DiscNamesAreSafeFileNames) {
  const std::string root = test::ScratchDir("output_naming_disc_names");
  struct Case {
    const char* folder;
    const char* source;
  };
  const Case cases[] = {
      {"My Disc", "My Disc - Title 3"},
      {".hidden", "_hidden - Title 3"},
      {"tab\there", "tab_here - Title 3"},  // a control character (a tab)
      {"   ", "DVD Title 3"},  // nothing usable: the row's caption
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string drive = root + "/" + c.folder;
    std::filesystem::create_directories(drive);
    EXPECT_EQ(OutputSourceName("DVD Title 3", drive, 2, true), c.source);
    EXPECT_EQ(OutputSourceName("DVD Title 3", drive, 2, false), "DVD Title 3");
  }
  EXPECT_EQ(DiscNameOf(root + "/missing.iso"), "");
}

// Where each task's converted part begins in its title, for the watermark
// seconds: the start of its first chapter (the sample's chapter 2 begins at
// 8 s) plus its trim start.
TEST(ConversionStart, PartStartsCountFromTheTitlesStart) {
  Config config("conversion_start_part_starts");
  const std::string drive = test::DiscFolder("sample");
  TitleList list(drive, {0, 0, 0});
  list.records[0].ChapterTo = 4;
  list.records[1].ChapterFrom = list.records[1].ChapterTo = 2;
  list.records[2].ChapterFrom = 2;
  list.records[2].ChapterTo = 3;
  list.records[2].TrimStart = 3'000'000;
  TFFEncoder encoder;
  test::ScriptedMessages boxes;
  const StartedConversion started = StartConversion(list.rows, drive, config.ini, encoder, boxes);
  ASSERT_EQ(started.PartStartsUs.size(), 3u);
  EXPECT_EQ(started.PartStartsUs[0], 0);
  EXPECT_NEAR(started.PartStartsUs[1], 8'000'000, 40'000);
  EXPECT_NEAR(started.PartStartsUs[2], 11'000'000, 40'000);
}

// The work priority of the preferences reaches the conversion's worker (its
// nice value, read on the worker: progress is delivered there).
TEST(ConversionStart, WorkPriorityOfThePreferencesReachesTheWorker) {
  for (const auto& [item, offset] : {std::pair{0, 19}, {3, 10}}) {
    SCOPED_TRACE(item);
    Config config("conversion_start_priority_" + std::to_string(item));
    WriteInteger(config.ini.settings, kSettingsSection, "priority", item);
    const std::string drive = test::DiscFolder("twelve_titles");
    TitleList list(drive, {0});
    TFFEncoder encoder;
    test::ScriptedMessages boxes;
    ASSERT_TRUE(StartConversion(list.rows, drive, config.ini, encoder, boxes).Ready);
    encoder.SetPreview(false);
    encoder.SetTriggerEventInMainThread(false);
    std::atomic<int> workerNice{-100};
    std::atomic<bool> ended{false};
    encoder.SetOnProgress([&](TFFEncoder*, PProgressInfo) { workerNice = getpriority(PRIO_PROCESS, gettid()); });
    encoder.SetOnTerminate([&](TFFEncoder*, const TTerminateInfo& info) {
      if (info.TaskIndex < 0) ended = true;
    });
    const int mainNice = getpriority(PRIO_PROCESS, gettid());
    encoder.StartTask(1);
    MainThreadQueue::Instance().WaitDraining([&] { return ended.load(); });
    EXPECT_EQ(workerNice, std::min(19, mainNice + offset));
  }
}

TEST(ConversionStart, UnreadableTitleIsLeftOutWithOneWarning) {
  Config config("conversion_start_unreadable");
  const std::string drive = test::DiscFolder("second_unreadable");
  TitleList list(drive, {0, 1, 2});
  TFFEncoder encoder;
  test::ScriptedMessages boxes;
  const StartedConversion started = StartConversion(list.rows, drive, config.ini, encoder, boxes);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Warning");
  EXPECT_EQ(boxes.shown[0].text, "Title #2 is invalid");
  EXPECT_TRUE(started.Ready);
  EXPECT_EQ(started.TaskRows, (std::vector<int>{0, 2}));
  EXPECT_EQ(encoder.TasksCount(), 2);
  EXPECT_EQ(started.LeftOutRows, (std::vector<int>{1}));
  ASSERT_EQ(started.LeftOut.size(), 1u);
  EXPECT_EQ(started.LeftOut[0].Title, list.rows[1].Caption);
  EXPECT_EQ(started.LeftOut[0].Result, TaskOutcome::Verdict::Failed);
  EXPECT_EQ(started.LeftOut[0].Error, "the title is invalid");
}

TEST(ConversionStart, NoTickedRowIsTold) {
  Config config("conversion_start_none");
  const std::string drive = test::DiscFolder("three_titles");
  TitleList list(drive, {0, 1});
  for (TitleRowRef& row : list.rows) row.Ticked = false;
  TFFEncoder encoder;
  test::ScriptedMessages boxes;
  const StartedConversion started = StartConversion(list.rows, drive, config.ini, encoder, boxes);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Warning");
  EXPECT_EQ(boxes.shown[0].text, "Please select a file by clicking the check box!");
  EXPECT_FALSE(started.Ready);
  EXPECT_EQ(encoder.TasksCount(), 0);
}

// A title that cannot be set up is left out with the reason, naming it (and
// kept for the run's report); the other titles still become tasks. A profile
// with an absurd number is refused before any task, naming the value and the
// profile.
struct LeftOutCase {
  const char* name;
  bool wrongDrive;                  // no input can be opened
  const char* profileKey;           // a value of the default profile, when not null
  const char* profileValue;
  void (*editFirst)(TlvFilesRecord&);
  std::vector<int> taskRows;
  std::vector<std::vector<std::string>> warnings;  // the parts each warning holds
  std::vector<int> leftOutRows;                     // titles left out one by one
};

void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

class LeftOutTest : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOutTest, NamesTheTitleAndConvertsTheOthers) {
  const LeftOutCase& c = GetParam();
  Config config(std::string("conversion_start_") + c.name);
  const std::string drive = test::DiscFolder("three_titles");
  TitleList list(drive, {0, 1});
  if (c.profileKey) WriteString(config.ini.settings, FormatSection(kDefaultFormatCode), c.profileKey, c.profileValue);
  c.editFirst(list.records[0]);
  TFFEncoder encoder;
  test::ScriptedMessages boxes;
  const StartedConversion started =
      StartConversion(list.rows, c.wrongDrive ? config.dir + "/no_disc" : drive, config.ini, encoder, boxes);
  EXPECT_EQ(started.Ready, !c.taskRows.empty());
  EXPECT_EQ(started.TaskRows, c.taskRows);
  EXPECT_EQ(encoder.TasksCount(), static_cast<int>(c.taskRows.size()));
  ASSERT_EQ(boxes.shown.size(), c.warnings.size());
  for (size_t i = 0; i < c.warnings.size(); ++i) {
    EXPECT_EQ(boxes.shown[i].caption, "Warning");
    for (const std::string& part : c.warnings[i])
      EXPECT_NE(boxes.shown[i].text.find(part), std::string::npos) << boxes.shown[i].text;
  }
  EXPECT_EQ(started.LeftOutRows, c.leftOutRows);
  for (size_t i = 0; i < started.LeftOut.size() && i < boxes.shown.size(); ++i) {
    const TaskOutcome& outcome = started.LeftOut[i];
    EXPECT_EQ(outcome.Result, TaskOutcome::Verdict::Failed);
    EXPECT_EQ(TaskFailureText(outcome.Title, outcome.Error), boxes.shown[i].text);
  }
}

void NoEdit(TlvFilesRecord&) {}

INSTANTIATE_TEST_SUITE_P(
    Titles, LeftOutTest,
    ::testing::Values(
        LeftOutCase{"inputMissing", true, nullptr, nullptr, NoEdit, {},
                    {{"DVD Title 1 could not be converted: ", "no_disc"},
                     {"DVD Title 2 could not be converted: ", "no_disc"}},
                    {0, 1}},
        // Refused before any title is set up ("libamr_nb" stands for this one).
        LeftOutCase{"unknownEncoder", false, "paraAudioEncoder", "libamr_nb", NoEdit, {},
                    {{"The audio encoder \"libopencore_amrnb\" of the profile \"",
                      "is not an encoder this program has."}},
                    {}},
        LeftOutCase{"chaptersNotOnTitle", false, nullptr, nullptr,
                    [](TlvFilesRecord& r) { r.ChapterFrom = r.ChapterTo = 9; }, {1},
                    {{"DVD Title 1 could not be converted: "}}, {0}},
        LeftOutCase{"trimPastTheEnd", false, nullptr, nullptr,
                    [](TlvFilesRecord& r) {
                      r.TrimStart = 999'000'000;
                      r.TrimLength = 5'000'000;
                    },
                    {1},
                    {{"DVD Title 1 could not be converted: the trim starts at second 999, after the end of its 20 "
                      "seconds"}},
                    {0}},
        LeftOutCase{"absurdFrameRate", false, "paraFrameRate", "1000000", NoEdit, {},
                    {{"The frame rate 1000000 of the profile \"", "\" is not between 1 and 120 frames per second"}}, {}},
        LeftOutCase{"tinyFrameRate", false, "paraFrameRate", "0.001", NoEdit, {}, {{"The frame rate 0.001 "}}, {}}),
    [](const auto& info) { return info.param.name; });

// The option records of one title's task, with the default profile.
struct OptionsCase {
  const char* name;
  void (*edit)(TlvFilesRecord&);
  int formatCode;
  bool hook;
  std::int64_t startTime, recordingTime;
  int cropTop, cropBottom, cropLeft, cropRight;
};

class TitleTaskOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(TitleTaskOptionsTest, FollowTheJobRecord) {
  const OptionsCase& c = GetParam();
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  title.ChapterCount = 3;
  TlvFilesRecord rec = NewTitleJob(0, title);
  rec.Zoom = "lbox";
  c.edit(rec);
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  const TitleTaskOptions options = TitleTaskOptionsOf(rec, title, ini, c.formatCode, NoQuestion());
  EXPECT_EQ(options.Output.CustomHook, c.hook);
  EXPECT_EQ(options.Input.StartTime, c.startTime);
  EXPECT_EQ(options.Output.RecordingTime, c.recordingTime);
  EXPECT_EQ(options.Output.CropTop, c.cropTop);
  EXPECT_EQ(options.Output.CropBottom, c.cropBottom);
  EXPECT_EQ(options.Output.CropLeft, c.cropLeft);
  EXPECT_EQ(options.Output.CropRight, c.cropRight);
}

// Output tracks are tagged with the disc's language of the track the reader
// delivers: the chosen one, the first audio track when the choice names
// none, no subtitle language for "Default".
TEST(TitleTaskOptions, TracksCarryTheDiscsLanguages) {
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  title.ChapterCount = 1;
  title.AudioCount = 2;
  title.Audio[0] = TDVDAudioInfo{DVD_STREAM_AC3, 0x80, 2, 48000, "de", ""};
  title.Audio[1] = TDVDAudioInfo{DVD_STREAM_MPA, 0xC0, 2, 48000, "xx", ""};
  title.SubtitleCount = 1;
  title.Subtitles[0] = TDVDSubtitleInfo{DVD_STREAM_SUB, 0x20, "fr", ""};
  struct Case {
    int audioId, subtitleId;
    const char* audio;
    const char* subtitle;
  };
  const Case cases[] = {
      {0x80, 0x20, "ger", "fre"},
      {0xC0, 0x20, "", "fre"},  // a code no table knows stays "und"
      {0x81, 0, "ger", ""},     // no such audio id: the reader takes the first track
  };
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audioId);
    TlvFilesRecord rec = NewTitleJob(0, title);
    rec.AudioStreamId = c.audioId;
    rec.SubtitleStreamId = c.subtitleId;
    const TitleTaskOptions options = TitleTaskOptionsOf(rec, title, ini, kDefaultFormatCode, NoQuestion());
    EXPECT_EQ(options.Output.AudioLanguage, c.audio);
    EXPECT_EQ(options.Output.SubtitleLanguage, c.subtitle);
  }
}

// "TextSubtitles=1" in a profile's section asks for a text track, which
// only MP4 files of profiles with a picture get.
TEST(TitleTaskOptions, TextSubtitlesFollowTheProfile) {
  const Config config("title_task_text_subtitles");
  const ProfileIniFiles& ini = config.ini;
  for (const int code : {1, 104, 200}) WriteString(ini.format, FormatSection(code), kTextSubtitlesKey, "1");
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  title.ChapterCount = 1;
  const TlvFilesRecord rec = NewTitleJob(0, title);
  const std::pair<int, const char*> cases[] = {{1, "mov_text"}, {0, ""}, {104, ""}, {200, ""}};
  for (const auto& [code, codec] : cases)
    EXPECT_EQ(TitleTaskOptionsOf(rec, title, ini, code, NoQuestion()).Output.SubtitleCodec, codec) << code;
}

TWmRec Item(const char* text, const char* imageFile) {
  TWmRec item;
  item.Kind = *imageFile ? kWmImage : kWmText;
  item.Text = text;
  item.ImageFile = imageFile;
  return item;
}

constexpr int kVideo = kDefaultFormatCode;
constexpr int kMp3 = 200;  // audio only: the builder leaves the crop fields alone

INSTANTIATE_TEST_SUITE_P(
    Records, TitleTaskOptionsTest,
    ::testing::Values(
        OptionsCase{"neutral", [](TlvFilesRecord&) {}, kVideo, false, 0, kUnsetTime, 0, 0, 0, 0},
        OptionsCase{"exposure", [](TlvFilesRecord& r) { r.Exposure = 1; }, kVideo, true, 0, kUnsetTime, 0, 0, 0, 0},
        OptionsCase{"secondWatermarkReal",
                    [](TlvFilesRecord& r) { r.WaterMarks = {Item("", ""), Item("", "/tmp/logo.bmp")}; }, kVideo,
                    true, 0, kUnsetTime, 0, 0, 0, 0},
        OptionsCase{"trimmed",
                    [](TlvFilesRecord& r) {
                      r.TrimStart = 10'000'000;
                      r.TrimLength = 2'000'000;
                    },
                    kVideo, false, 10'000'000, 2'000'000, 0, 0, 0, 0},
        OptionsCase{"oneMarginCopiesAll", [](TlvFilesRecord& r) { r.CropLeft = 2; }, kVideo, false, 0, kUnsetTime,
                    0, 0, 2, 0},
        OptionsCase{"noMarginsStayUnset", [](TlvFilesRecord&) {}, kMp3, false, 0, kUnsetTime, -1, -1, -1, -1},
        OptionsCase{"oneMarginAudioOnly", [](TlvFilesRecord& r) { r.CropBottom = 2; }, kMp3, false, 0, kUnsetTime,
                    0, 2, 0, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kx
