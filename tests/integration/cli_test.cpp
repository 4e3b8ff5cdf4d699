// kestrix-cli run as a program on the test discs: what it lists, what its
// conversions hold, and its exit status.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/settings_store.h"
#include "engine/setup/codec_by_name.h"
#include "profiles/output_options.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"
#include "profiles/text_subtitles.h"
#include "profiles/todays_formats.h"
#include "support/cli_program.h"
#include "support/damaged_ifo.h"
#include "support/decoded_media.h"
#include "support/frame_code.h"
#include "support/run_program.h"
#include "support/stream_languages.h"
#include "support/test_env.h"
#include "support/tones.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

class Cli : public test::CliProgram {
 public:
  explicit Cli(const std::string& name) : CliProgram("cli_" + name) {}
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

// What a player reads from a file's container: its length and its picture's (s).
struct ContainerLengths {
  double seconds = -1, pictureSeconds = -1;
};

ContainerLengths LengthsOf(const std::string& file) {
  ContainerLengths lengths;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) != 0) return lengths;
  std::unique_ptr<AVFormatContext, InputCloser> probed(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return lengths;
  lengths.seconds = raw->duration / double(AV_TIME_BASE);
  if (const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0); video >= 0)
    lengths.pictureSeconds = raw->streams[video]->duration * av_q2d(raw->streams[video]->time_base);
  return lengths;
}

// The names files took in a folder (created or renamed into it) while it was watched.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() { close(fd_); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names.insert(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    return names;
  }

 private:
  int fd_;
};

// No picture of a PAL title with frame codes frozen in place of others, none
// out of order: each shows its own time.
void ExpectEachPictureAtItsTime(const std::string& file) {
  std::vector<int> codes;
  const test::DecodedMedia media = test::DecodeFile(file, 60, test::kFirstAudioStream,
                                                    [&](const AVFrame& picture) { codes.push_back(test::FrameCodeOf(picture)); });
  ASSERT_EQ(codes.size(), media.frames.size());
  for (size_t i = 0; i < codes.size(); ++i) ASSERT_NEAR(codes[i], media.frames[i].seconds * 25, 3) << "picture " << i;
}

TEST(Cli, ListsTitlesAndProfiles) {
  const Cli cli("lists");
  const test::ProgramResult titles = cli.Run({"list", test::DiscImage("three_titles")});
  EXPECT_EQ(titles.exitCode, 0) << titles.output;
  EXPECT_TRUE(Contains(titles.output, "DVD Title 1   0:00:20   720 x 576 4:3   MPEG-2   4 chapters   Main feature\n"))
      << titles.output;
  EXPECT_TRUE(Contains(titles.output, "DVD Title 3   0:00:08")) << titles.output;
  EXPECT_TRUE(Contains(titles.output, "    audio     192  German")) << titles.output;
  EXPECT_TRUE(Contains(titles.output, "    subtitle  33  French")) << titles.output;
  const test::ProgramResult shapes = cli.Run({"list", test::DiscFolder("ntsc_interlaced")});
  EXPECT_TRUE(Contains(shapes.output, "DVD Title 1   0:00:03   720 x 480 16:9   MPEG-2")) << shapes.output;
  EXPECT_TRUE(Contains(shapes.output, "DVD Title 2   0:00:03   720 x 480 4:3   MPEG-2")) << shapes.output;

  const test::ProgramResult profiles = cli.Run({"profiles"});
  EXPECT_EQ(profiles.exitCode, 0) << profiles.output;
  EXPECT_TRUE(Contains(profiles.output, "  * 1  ZUNE - MPEG-4 AVC Video (*.mp4)\n")) << profiles.output;
  EXPECT_TRUE(Contains(profiles.output, "    206  AC-3 Audio Codec (*.ac3)\n")) << profiles.output;
}

TEST(Cli, ChaptersTrimAndAudioChoiceReachTheFile) {
  const Cli cli("choices");
  // Chapter 2 of title 1 starts at second 5; three seconds in is second 8.
  const test::ProgramResult result = cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "1",
                                              "--chapters", "2-3", "--trim", "3+2", "--audio", "192", "--out",
                                              cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string file = cli.Out() + "/DVD Title 1_(new).mp4";
  EXPECT_TRUE(Contains(result.output, file + "\n")) << result.output;
  const test::DecodedMedia media = test::DecodeFile(file, 10);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_EQ(media.frames.front().mark, (test::FrameMark{1, 8}));
  EXPECT_NEAR(media.frames.back().seconds, 2.0, 0.2);
  EXPECT_EQ(test::DominantTone(media.samples.data(), media.samples.size(), media.sampleRate, {440, 880}), 880);
  // The window's settings keep their own output folder and profile.
  EXPECT_EQ(ReadString(cli.SettingsIni(), kSettingsSection, "OutPutDir", ""), "");
}

struct TimelineCase {
  const char* name;
  std::vector<std::string> choices;
  double firstSecond;  // of the title, where the file must begin
  double seconds;      // how long it must play
};

class CliTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

// A title of three separately encoded cells through the program's own
// conversion start, option builder and profile: every picture on screen is
// the one of its time, the file lasts the window, each cell keeps its tone.
TEST_P(CliTimelineTest, TitleOfJoinedCellsPlaysItsExactWindow) {
  const TimelineCase& c = GetParam();
  const Cli cli(std::string("timeline_") + c.name);
  std::vector<std::string> args = {"convert", test::DiscImage("joined_cells"), "--title", "1", "--out", cli.Out()};
  args.insert(args.end(), c.choices.begin(), c.choices.end());
  const test::ProgramResult result = cli.Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::vector<int> codes;
  const test::DecodedMedia media = test::DecodeFile(cli.Out() + "/DVD Title 1_(new).mp4", 60, test::kFirstAudioStream,
                                                    [&](const AVFrame& picture) { codes.push_back(test::FrameCodeOf(picture)); });
  ASSERT_FALSE(media.frames.empty());
  // The profile's rate (29.97 frames/s) puts the end on its own frame grid.
  const double frame = media.frames[1].seconds - media.frames[0].seconds;
  EXPECT_NEAR(media.frames.back().seconds + frame, c.seconds, 0.04 + frame / 2);
  EXPECT_NEAR(media.samples.size() / static_cast<double>(media.sampleRate), c.seconds, 0.04);
  EXPECT_EQ(codes.front(), std::lround(c.firstSecond * 25));
  // Constant-rate sync repeats a picture only once it lags by more than an
  // output frame, so a picture may run up to that much ahead of its time.
  for (size_t i = 0; i < codes.size(); ++i)
    ASSERT_NEAR(codes[i], (c.firstSecond + media.frames[i].seconds) * 25, 2) << "picture " << i;
  const double cellTones[] = {440, 660, 990};
  for (double at = 0.5; at + 1 < c.seconds; at += 1) {
    const int cell = static_cast<int>((c.firstSecond + at) / 8);
    if (cell != static_cast<int>((c.firstSecond + at + 0.5) / 8)) continue;  // across a join
    const auto first = static_cast<size_t>(at * media.sampleRate);
    EXPECT_EQ(test::DominantTone(media.samples.data() + first, media.sampleRate / 2, media.sampleRate,
                                 {cellTones[0], cellTones[1], cellTones[2]}),
              cellTones[cell])
        << "at " << at << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, CliTimelineTest,
                         ::testing::Values(TimelineCase{"whole", {}, 0, 24},
                                           TimelineCase{"trim", {"--trim", "1+6"}, 1, 6},
                                           // Chapter 2 begins at 8 s; 1.32 s in lies inside a GOP.
                                           TimelineCase{"chapters", {"--chapters", "2-3", "--trim", "1.32+9"}, 9.32, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class CliUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, ExitsWithTwo) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args)
    if (arg == "DISC") arg = test::DiscFolder("three_titles");
  const test::ProgramResult result = Cli(GetParam().name).Run(args);
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_TRUE(Contains(result.output, "Try 'kestrix-cli --help'")) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageTest,
    ::testing::Values(UsageCase{"noCommand", {}}, UsageCase{"unknownCommand", {"rip"}},
                      UsageCase{"noDrive", {"convert"}}, UsageCase{"unknownOption", {"convert", "DISC", "--fast"}},
                      UsageCase{"titleNotANumber", {"convert", "DISC", "--title", "one"}},
                      UsageCase{"titleNotOnDisc", {"convert", "DISC", "--title", "4"}},
                      UsageCase{"unknownProfile", {"convert", "DISC", "--profile", "999"}},
                      UsageCase{"chaptersBackwards", {"convert", "DISC", "--chapters", "3-1"}},
                      UsageCase{"chaptersBeyondTitle", {"convert", "DISC", "--chapters", "2-9"}},
                      UsageCase{"audioNotOnTitle", {"convert", "DISC", "--audio", "130"}},
                      UsageCase{"trimNotSeconds", {"convert", "DISC", "--trim", "1+x"}},
                      UsageCase{"valueMissing", {"convert", "DISC", "--out"}},
                      UsageCase{"noTitlesAtOnce", {"convert", "DISC", "--parallel", "0"}},
                      UsageCase{"titlesAtOnceNotANumber", {"convert", "DISC", "--parallel", "2x"}},
                      UsageCase{"moreTitlesAtOnceThanCores", {"convert", "DISC", "--parallel", "100000"}}),
    [](const auto& info) { return info.param.name; });

TEST(Cli, FailingTaskExitsWithOneAndItsText) {
  const Cli cli("failing");
  ASSERT_EQ(cli.Run({"profiles"}).exitCode, 0);  // puts the settings file in place
  // A frame rate MPEG-1 does not have: the task fails when its encoder is opened.
  WriteString(cli.SettingsIni(), FormatSection(100), "paraFrameRate", "7");
  const test::ProgramResult result = cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "2", "--title",
                                              "3", "--profile", "100", "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 2 could not be converted: ")) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 3 could not be converted: ")) << result.output;
}

// Titles side by side: every file holds its own title from its first frame
// to its last, whichever finished first.
TEST(Cli, TitlesConvertedTwoAtOnceEachKeepTheirOwnPictures) {
  const Cli cli("parallel");
  const test::ProgramResult result = cli.Run(
      {"convert", test::DiscFolder("three_titles"), "--parallel", "2", "--trim", "0+2", "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  for (int title = 1; title <= 3; ++title) {
    const std::string file = cli.Out() + "/DVD Title " + std::to_string(title) + "_(new).mp4";
    EXPECT_TRUE(Contains(result.output, file + "\n")) << result.output;
    const test::DecodedMedia media = test::DecodeFile(file, 10);
    ASSERT_FALSE(media.frames.empty()) << file;
    EXPECT_EQ(media.frames.front().mark, (test::FrameMark{title, 0})) << file;
    EXPECT_EQ(media.frames.back().mark, (test::FrameMark{title, 1})) << file;
  }
}

// Two runs into one folder at once: each gets a name of its own and a whole file.
TEST(Cli, ConcurrentRunsIntoOneFolderNeverShareAFile) {
  const Cli first("concurrent_1"), second("concurrent_2");
  const std::string out = first.Out();
  const auto convert = [&out](const Cli& cli) {
    return cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "0+3", "--out", out});
  };
  auto running = std::async(std::launch::async, convert, std::cref(second));
  const test::ProgramResult one = convert(first);
  const test::ProgramResult two = running.get();
  ASSERT_EQ(one.exitCode, 0) << one.output;
  ASSERT_EQ(two.exitCode, 0) << two.output;
  std::set<std::string> named;
  for (const std::string& file : {out + "/DVD Title 3_(new).mp4", out + "/DVD Title 3_(new_1).mp4"}) {
    if (Contains(one.output, file + "\n") || Contains(two.output, file + "\n")) named.insert(file);
    const test::DecodedMedia media = test::DecodeFile(file, 10);
    ASSERT_FALSE(media.frames.empty()) << file;
    EXPECT_NEAR(media.frames.back().seconds, 3.0, 0.2) << file;
  }
  EXPECT_EQ(named.size(), 2u) << one.output << two.output;
}

// A path past 1023 bytes is used whole: no other file is written in its place.
TEST(Cli, LongOutputPathIsNeverCut) {
  const Cli cli("long_path");
  std::string out = cli.Out();
  while (out.size() < 1070) out += "/" + std::string(200, 'd');
  const std::string file = out + "/DVD Title 3_(new).mp4";
  ASSERT_GT(file.size(), 1100u);
  // What a cut at 1023 bytes would name: a sibling of one of the folders.
  const std::string cut = file.substr(0, 1023);
  fs::create_directories(fs::path(cut).parent_path());
  std::ofstream(cut) << "unrelated";

  const test::ProgramResult result =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "0+1", "--out", out});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(Contains(result.output, file + "\n")) << result.output;
  EXPECT_FALSE(test::DecodeFile(file, 10).frames.empty());
  std::ifstream decoy(cut);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(decoy), {}), "unrelated");
}

TEST(Cli, SettingsFileThatIsAFifoIsRefused) {
  const Cli cli("fifo");
  fs::create_directories(fs::path(cli.SettingsIni()).parent_path());
  ASSERT_EQ(mkfifo(cli.SettingsIni().c_str(), 0644), 0);
  const test::ProgramResult result = cli.Run({"profiles"});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, cli.SettingsIni() + ": it is not a regular file")) << result.output;
}

// The smallest frame size converts; a smaller one is refused before anything
// is written (it overran the picture buffers once).
TEST(Cli, FrameSizeBelowTheEncodersLimitIsRefused) {
  const Cli cli("tiny_frame");
  ASSERT_EQ(cli.Run({"profiles"}).exitCode, 0);  // puts the settings file in place
  const std::string section = FormatSection(kDefaultFormatCode);
  const auto convert = [&cli] {
    return cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "0+1", "--out", cli.Out()});
  };
  WriteString(cli.SettingsIni(), section, "paraVideoSize", "4x4");
  const test::ProgramResult refused = convert();
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_TRUE(Contains(refused.output, "The frame size 4x4 of profile 1 cannot be encoded. Frame Size must be from "
                                       "16x16 to 4096x4096."))
      << refused.output;
  EXPECT_TRUE(fs::is_empty(cli.Out())) << "the reserved name is given up";

  WriteString(cli.SettingsIni(), section, "paraVideoSize", "16x16");
  WriteString(cli.SettingsIni(), section, "paraZoom", "full");
  const test::ProgramResult smallest = convert();
  ASSERT_EQ(smallest.exitCode, 0) << smallest.output;
  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, (cli.Out() + "/DVD Title 3_(new).mp4").c_str(), nullptr, nullptr), 0);
  std::unique_ptr<AVFormatContext, InputCloser> probed(raw);
  ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
  const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  EXPECT_EQ(raw->streams[video]->codecpar->width, 16);
  EXPECT_EQ(raw->streams[video]->codecpar->height, 16);
}

// IFO files that crash the disc library: the program says why and lives on.
TEST(Cli, DamagedIfoFilesAreReportedNotFatal) {
  const Cli cli("damaged_ifo");
  const test::ProgramResult truncated = cli.Run(
      {"list", test::DamagedDisc("three_titles", test::IfoDamage::TruncatedVideoManager, "cli_truncated_ifo")});
  EXPECT_EQ(truncated.exitCode, 1) << truncated.output;
  EXPECT_TRUE(Contains(truncated.output,
                       "No DVD title(s) found. Maybe not a valid DVD.\nThe disc's title table (VIDEO_TS.IFO) " +
                           std::string(test::kTruncatedVideoManagerEnd)))
      << truncated.output;

  const test::ProgramResult overrun = cli.Run(
      {"list", test::DamagedDisc("three_titles", test::IfoDamage::TitleSetChainTableOverrun, "cli_overrun_ifo")});
  EXPECT_EQ(overrun.exitCode, 1) << overrun.output;
  for (const char* title : {"Title #1", "Title #2", "Title #3"})
    EXPECT_TRUE(Contains(overrun.output, std::string(title) + " is invalid: title set 1 crashed the IFO reader"))
        << overrun.output;
}

// A title whose image ends half-way converts to where its data ends, and
// the program says so instead of calling the file a success.
TEST(Cli, TruncatedImageIsReportedWithWhatCameOut) {
  const Cli cli("truncated");
  const test::ProgramResult result = cli.Run({"convert", test::DiscImage("truncated"), "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 3) << result.output;
  const std::string file = cli.Out() + "/DVD Title 1_(new).mp4";
  EXPECT_TRUE(Contains(result.output, file + "\n")) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 1 is damaged: ")) << result.output;
  EXPECT_TRUE(Contains(result.output, " of 10.0 s came out, ")) << result.output;
  EXPECT_TRUE(Contains(result.output, " sectors of the disc could not be read (" + file + ").")) << result.output;
}

// One video header's PTS moved by three hours (its DTS intact), and seven
// random bytes over another's time stamps: damage, not a jump. Each title
// comes out at its own length with its pictures in order, and the program
// names the damage.
TEST(Cli, DamagedTimeStampsNeverStretchTheTitle) {
  const Cli cli("damaged_stamps");
  const test::ProgramResult result = cli.Run({"convert", test::DiscImage("damaged_stamps"), "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 3) << result.output;
  for (const std::string title : {"DVD Title 1", "DVD Title 2"}) {
    SCOPED_TRACE(title);
    const std::string file = cli.Out() + "/" + title + "_(new).mp4";
    EXPECT_TRUE(Contains(result.output, title + " is damaged: ")) << result.output;
    EXPECT_TRUE(Contains(result.output, " damaged time stamps of the disc were repaired (" + file + ").\n"))
        << result.output;
    const ContainerLengths lengths = LengthsOf(file);
    EXPECT_NEAR(lengths.seconds, 12.0, 1.0);
    EXPECT_NEAR(lengths.pictureSeconds, 12.0, 1.0);
    ExpectEachPictureAtItsTime(file);
  }
}

// An authoring tool that left every playback time 0, over three cells
// encoded each with its own clock: the lengths come from the video itself,
// so the list shows the title's length and the file keeps it, its pictures
// in order and its chapters where they begin.
TEST(Cli, CellTimesAllZeroAreMeasuredFromTheVideo) {
  const Cli cli("zero_times");
  const test::ProgramResult list = cli.Run({"list", test::DiscImage("zero_times")});
  EXPECT_TRUE(Contains(list.output, "DVD Title 1   0:00:12   720 x 576 4:3   MPEG-2   3 chapters")) << list.output;
  const test::ProgramResult result = cli.Run({"convert", test::DiscImage("zero_times"), "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string file = cli.Out() + "/DVD Title 1_(new).mp4";
  const ContainerLengths lengths = LengthsOf(file);
  EXPECT_NEAR(lengths.seconds, 12.0, 0.5);
  EXPECT_NEAR(lengths.pictureSeconds, 12.0, 0.5);
  ExpectEachPictureAtItsTime(file);
  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, file.c_str(), nullptr, nullptr), 0);
  std::unique_ptr<AVFormatContext, InputCloser> probed(raw);
  ASSERT_EQ(raw->nb_chapters, 3u);
  for (unsigned i = 0; i < raw->nb_chapters; ++i)
    EXPECT_NEAR(raw->chapters[i]->start * av_q2d(raw->chapters[i]->time_base), 4.0 * i, 0.1) << "chapter " << i + 1;
}

// Ctrl+C in the middle of a title: the file plays to where it stopped and is
// kept under the name the window gives a cancelled title, which is printed;
// not for a moment does it stand under the name of a whole title.
TEST(Cli, StoppedTitleIsKeptWithItsTrueLength) {
  const Cli cli("stopped");
  test::Hardship hardship;
  hardship.interruptOnceExists = cli.Out() + "/DVD Title 1_(new).mp4.part";  // named once it ends
  hardship.interruptAtBytes = 256 * 1024;
  fs::create_directories(cli.Out());
  const FolderWatch watch(cli.Out());
  const test::ProgramResult result = cli.Run({"convert", test::DiscFolder("bench40"), "--out", cli.Out()}, hardship);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  const std::string kept = cli.Out() + "/DVD Title 1_(new)_cancelled.mp4";
  EXPECT_TRUE(Contains(result.output, kept + "\n")) << result.output;
  EXPECT_TRUE(Contains(result.output, "Stopped.\n")) << result.output;
  EXPECT_EQ(watch.Names(), (std::set<std::string>{"DVD Title 1_(new).mp4.part", "DVD Title 1_(new)_cancelled.mp4"}));
  const ContainerLengths lengths = LengthsOf(kept);
  EXPECT_GT(lengths.pictureSeconds, 0.5);
  EXPECT_LT(lengths.pictureSeconds, 39.0);
}

// A profile with "TextSubtitles=1" writes the chosen subtitle stream as its
// MP4's text track, and --srt as a .srt beside it too; the pair takes a name
// that neither file has yet, and both are printed.
TEST(Cli, SubtitlesBecomeATextTrackAndASrtFile) {
  const Cli cli("text_subtitles");
  const std::string formatIni = fs::path(cli.SettingsIni()).parent_path() / kFormatIniFile;
  InstallProfileFiles(formatIni, cli.SettingsIni());
  WriteString(formatIni, FormatSection(1), kTextSubtitlesKey, "1");
  fs::create_directories(cli.Out());
  std::ofstream(cli.Out() + "/DVD Title 1_(new).srt") << "someone else's";
  const test::ProgramResult result = cli.Run({"convert", test::DiscFolder("text_captions"), "--profile", "1",
                                              "--subtitle", "32", "--srt", "--out", cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string file = cli.Out() + "/DVD Title 1_(new_1).mp4", srt = cli.Out() + "/DVD Title 1_(new_1).srt";
  EXPECT_TRUE(Contains(result.output, file + "\n" + srt + "\n")) << result.output;
  EXPECT_EQ(test::StreamLanguage(file, AVMEDIA_TYPE_SUBTITLE), "eng");
  std::ifstream in(srt);
  const std::string captions((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(captions, "1\n00:00:00,520 --> 00:00:02,2")) << captions;
  EXPECT_TRUE(Contains(captions, "5\n00:00:09,600 --> ")) << captions;
  std::ifstream other(cli.Out() + "/DVD Title 1_(new).srt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>()), "someone else's");
}

TEST(Cli, TrimPastTheEndIsRefusedBeforeTheRun) {
  const Cli cli("trim_past_end");
  const test::ProgramResult result =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "3", "--trim", "999+5", "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 3 could not be converted: the trim starts at second 999, after the "
                                      "end of its 8 seconds"))
      << result.output;
  EXPECT_TRUE(cli.OutputFiles().empty());
}

// A title left out at the start fails the run though the others convert.
TEST(Cli, TitleLeftOutBesideAConvertedOneExitsWithOne) {
  const Cli cli("left_out_beside");
  const test::ProgramResult result = cli.Run(
      {"convert", test::DiscFolder("three_titles"), "--title", "1", "--title", "3", "--trim", "10+1", "--out", cli.Out()});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 3 could not be converted: the trim starts at second 10")) << result.output;
  EXPECT_TRUE(Contains(result.output, cli.Out() + "/DVD Title 1_(new).mp4\n")) << result.output;
}

// A reader of standard output that goes away (`| head -1`) stops nothing:
// every title is converted.
TEST(Cli, ClosedOutputStillConvertsEveryTitle) {
  const Cli cli("closed_output");
  test::Hardship hardship;
  hardship.outputClosed = true;
  const test::ProgramResult result = cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "2", "--title",
                                              "3", "--trim", "0+2", "--out", cli.Out()},
                                             hardship);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  for (const char* title : {"DVD Title 2_(new).mp4", "DVD Title 3_(new).mp4"}) {
    const test::DecodedMedia media = test::DecodeFile(cli.Out() + "/" + title, 10);
    ASSERT_FALSE(media.frames.empty()) << title;
    EXPECT_NEAR(media.frames.back().seconds, 2.0, 0.2) << title;
  }
  EXPECT_TRUE(fs::is_empty(cli.Temp()));
}

// Ctrl+C while the titles are still being set up (the run has made its
// temporary folder): no run, no file, no temporary folder.
TEST(Cli, InterruptDuringSetUpLeavesNothingBehind) {
  const Cli cli("setup_interrupt");
  test::Hardship hardship;
  hardship.interruptOnceExists = cli.Temp();
  const test::ProgramResult result = cli.Run({"convert", test::DiscImage("twelve_titles"), "--out", cli.Out()}, hardship);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, "Stopped.\n")) << result.output;
  EXPECT_TRUE(cli.OutputFiles().empty());
  EXPECT_TRUE(fs::is_empty(cli.Temp()));
}

// A file-size limit ends the task with a write error: the unfinished file,
// which would not play, is removed and the title named.
TEST(Cli, FileSizeLimitRemovesTheUnfinishedFile) {
  const Cli cli("size_limit");
  test::Hardship hardship;
  hardship.fileSizeLimit = 200 * 1024;
  const test::ProgramResult result =
      cli.Run({"convert", test::DiscFolder("three_titles"), "--title", "1", "--out", cli.Out()}, hardship);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(Contains(result.output, "DVD Title 1 could not be converted: ")) << result.output;
  EXPECT_TRUE(Contains(result.output, "File too large")) << result.output;
  EXPECT_TRUE(cli.OutputFiles().empty());
  EXPECT_TRUE(fs::is_empty(cli.Temp()));
}

std::vector<int> AllCodes() {
  std::vector<int> codes;
  const auto groups = ProfileGroups();
  for (size_t group = 0; group < groups.size(); ++group)
    for (size_t entry = 0; entry < groups[group].names.size(); ++entry)
      codes.push_back(FormatCode(static_cast<int>(group), static_cast<int>(entry)));
  return codes;
}

class CliProfileTest : public ::testing::TestWithParam<int> {};

// Every profile of the catalogue through the program: the file has the
// profile's codecs and frame size and the length asked for.
TEST_P(CliProfileTest, ConvertsATitleWithTheProfile) {
  const int code = GetParam();
  const Cli cli("profile_" + std::to_string(code));
  const test::ProgramResult result = cli.Run({"convert", test::DiscImage("sample"), "--title", "1", "--profile",
                                              std::to_string(code), "--trim", "0+2", "--out", cli.Out()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string section = FormatSection(code);
  const ProfileIniFiles ini{InstalledIniPath(kFormatIniFile), InstalledIniPath(kSettingsIniFile)};
  const std::string file = cli.Out() + "/DVD Title 1_(new)." + ReadString(ini.format, section, "FileExt", "");
  ASSERT_TRUE(Contains(result.output, file + "\n")) << result.output;

  // What the profile asks for, as the builder reads it.
  TDVDTitleInfo title{};
  title.Width = 720;
  title.Height = 576;
  TlvFilesRecord rec = NewTitleJob(0, title);
  rec.Zoom = ReadString(ini.settings, section, "parazoom", "lbox");
  TOutputOptions out;
  InitOutputOptions(out);
  BuildOutputOptions(ini, rec, code, out, title, [](const std::string&, const std::string&) { return false; });

  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, file.c_str(), nullptr, nullptr), 0);
  std::unique_ptr<AVFormatContext, InputCloser> probed(raw);
  ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
  EXPECT_NEAR(raw->duration / double(AV_TIME_BASE), 2.0, 0.5);
  const int audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  ASSERT_GE(audioIndex, 0);
  if (out.AudioCodec != "copy") {
    EXPECT_EQ(raw->streams[audioIndex]->codecpar->codec_id, FindEncoder(out.AudioCodec)->id);
  }
  const int videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (out.DisableVideo) {
    EXPECT_LT(videoIndex, 0);
    return;
  }
  ASSERT_GE(videoIndex, 0);
  const AVCodecParameters* picture = raw->streams[videoIndex]->codecpar;
  if (!out.VideoCodec.empty() && out.VideoCodec != "copy") {
    EXPECT_EQ(picture->codec_id, FindEncoder(out.VideoCodec)->id);
  }
  // A size fitted to the title lies within its box; the title's own size is the disc's.
  const std::string size = ReadString(ini.settings, section, "paraVideoSize", "");
  if (const auto box = UpToBox(size)) {
    EXPECT_LE(picture->width, box->width);
    EXPECT_LE(picture->height, box->height);
  } else if (size == "as source") {
    EXPECT_EQ(std::to_string(picture->width) + "x" + std::to_string(picture->height), "720x576");
  } else {
    EXPECT_EQ(std::to_string(picture->width) + "x" + std::to_string(picture->height), size);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CliProfileTest, ::testing::ValuesIn(AllCodes()));

}  // namespace
}  // namespace kx
