// A run's behaviour on test disc titles: trimming by start and recording
// time, stopping, the frame hook and preview pictures.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/av_log_capture.h"
#include "support/test_env.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

class TranscodeRunTest : public testing::Test {
 protected:
  void SetUp() override { LoadPlugIn(); }
};

const OptionList kSmallMp4 = {{"s", "320x240"}, {"vcodec", "libx264"}, {"acodec", "aac"}};

// Sets `engine` up for the title's first two seconds as a small MP4 in the
// scratch folder `name`; answers the output's path.
std::string SetUpTwoSeconds(TCustomFFmpeg& engine, const std::string& name) {
  const std::string output = ScratchDir(name) + "/out.mp4";
  TitleJob job;
  job.outputOptions = With(kSmallMp4, {{"t", "2"}});
  SetUpJob(engine, job, output);
  return output;
}

// Every progress report of a whole run of `job` (one after each packet).
std::vector<TProgressInfo> ReportsOfRun(const TitleJob& job, const std::string& output) {
  TCustomFFmpeg engine;
  SetUpJob(engine, job, output);
  engine.SetProgressIntervalUs(1);
  std::vector<TProgressInfo> reports;
  TEngineCallbacks callbacks;
  callbacks.progress = [&](TProgressInfo& info) { reports.push_back(info); };
  EXPECT_TRUE(RunToEnd(engine, callbacks));
  return reports;
}

struct TrimCase {
  const char* name;
  int firstChapter;
  OptionList inputOptions, outputOptions;
  int firstSecond, lastSecond;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimTest : public TranscodeRunTest, public testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTest, KeepsExactlyTheSecondsOfTheWindow) {
  const TrimCase& c = GetParam();
  const std::string output = ScratchDir(std::string("trim_") + c.name) + "/out.mp4";
  TitleJob job;
  job.param = Param(0, c.firstChapter, 99, 0x80, 0);
  job.inputOptions = c.inputOptions;
  job.outputOptions = With(kSmallMp4, c.outputOptions);
  ASSERT_TRUE(Convert(job, output));
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_EQ(media.frames.front().mark, (FrameMark{1, c.firstSecond}));
  EXPECT_EQ(media.frames.back().mark, (FrameMark{1, c.lastSecond}));
  const int seconds = c.lastSecond - c.firstSecond + 1;
  EXPECT_EQ(media.frames.size(), static_cast<size_t>(seconds * 25));
  ASSERT_GT(media.sampleRate, 0);
  EXPECT_NEAR(media.samples.size() / static_cast<double>(media.sampleRate), seconds, 0.03);
  const ProbedFile probed = Probe(output);
  ASSERT_EQ(probed.audio.size(), 1u);
  ASSERT_EQ(probed.video.size(), 1u);
  EXPECT_NEAR(probed.audio[0].startSeconds, probed.video[0].startSeconds, 0.04);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TrimTest,
    testing::Values(TrimCase{"output_start", 0, {}, {{"ss", "10"}, {"t", "5"}}, 10, 14},
                    TrimCase{"input_seek", 0, {{"ss", "10"}}, {{"t", "5"}}, 10, 14},
                    // Chapter 2 begins at second 5: times count from there.
                    TrimCase{"from_chapter_two", 2, {}, {{"ss", "3"}, {"t", "5"}}, 8, 12},
                    TrimCase{"recording_time_only", 0, {}, {{"t", "2"}}, 0, 1}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST_F(TranscodeRunTest, StopWritesAPlayableFileAndAnswersFalse) {
  const std::string output = ScratchDir("stop") + "/out.mp4";
  TCustomFFmpeg engine;
  TitleJob job;
  job.outputOptions = kSmallMp4;
  SetUpJob(engine, job, output);
  engine.SetProgressIntervalUs(1);
  TRunControl control;
  TEngineCallbacks callbacks;
  int64_t lastTotal = 0;
  callbacks.progress = [&](TProgressInfo& info) {
    lastTotal = info.TotalDuration;
    if (info.CurrentDuration > 2000000) control.RequestStop();
  };
  EXPECT_FALSE(engine.Transcode(control, callbacks));
  engine.Release();
  EXPECT_NEAR(lastTotal / 1e6, 20, 0.5);
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_EQ(media.frames.front().mark, (FrameMark{1, 0}));
  EXPECT_LT(media.frames.size(), 10u * 25);
  EXPECT_GT(media.frames.size(), 2u * 25);
}

struct StopCase {
  const char* name;
  OptionList outputOptions;
  OptionList inputOptions = {};
  const char* disc = "three_titles";
  int hookMs = 0;  // a frame hook that takes this long per picture (0: none)
  int titleSeconds = 20;  // how long the whole run would play; 0: without end
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public TranscodeRunTest, public testing::WithParamInterface<StopCase> {};

// A stop wherever it finds the run ends it early: the run answers that it
// was stopped, and only after the stop came; no picture reaches the hook
// after it but the one already there; the file is finished and ends before
// the title's last second. The bound on the time only catches a run that
// goes on after the stop (to the title's end, tens of seconds here).
TEST_P(StopTest, EndsTheRunEarlyWithAFinishedFile) {
  const StopCase& c = GetParam();
  const std::string output = ScratchDir(std::string("stop_") + c.name) + "/out.mp4";
  TCustomFFmpeg engine;
  TitleJob job;
  job.disc = c.disc;
  job.inputOptions = c.inputOptions;
  job.outputOptions = With(kSmallMp4, c.outputOptions);
  SetUpJob(engine, job, output);
  TRunControl control;
  std::atomic<bool> stopSent{false};
  std::atomic<int> hooksAfterStop{0};
  TEngineCallbacks callbacks;
  if (c.hookMs > 0) {
    engine.SetCustomHookEnabled(true);
    callbacks.customHook = [&](THookInfo&) {
      if (stopSent) ++hooksAfterStop;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.hookMs));
    };
  }
  std::chrono::steady_clock::time_point requested;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    requested = std::chrono::steady_clock::now();
    stopSent = true;
    control.RequestStop();
  });
  EXPECT_FALSE(engine.Transcode(control, callbacks));
  const bool stopCameFirst = stopSent;
  const auto returned = std::chrono::steady_clock::now();
  stopper.join();
  engine.Release();
  EXPECT_TRUE(stopCameFirst) << "the run ended before the stop";
  EXPECT_LT(std::chrono::duration<double>(returned - requested).count(), 10.0);
  // One call may have begun between the flag and the request.
  EXPECT_LE(hooksAfterStop, 1);
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_FALSE(media.frames.empty());
  if (c.titleSeconds > 0) EXPECT_LT(media.frames.back().seconds, c.titleSeconds - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    testing::Values(
        // At a million frames a second every picture is repeated forty
        // thousand times; the stop must not wait for the repeats.
        StopCase{"repeating_a_picture", {{"r", "1000000"}, {"preset", "ultrafast"}}},
        // Full-size pictures encode far slower than they decode: the
        // encoder's queue is full and the decoder waits on it.
        StopCase{"encoder_behind", {{"s", "720x576"}, {"preset", "placebo"}, {"tune", "zerolatency"}, {"x264-params", "merange=8"}}},
        // A 2 s title played again and again has no end of its own.
        StopCase{"looping_input", {}, {{"loop_input", ""}}, "twelve_titles", 0, 0},
        // A slow hook: the pictures' queue is full and the decoder waits on it.
        StopCase{"hook_behind", {}, {}, "three_titles", 100}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(TranscodeRunTest, FinalProgressReportTellsTheWholeOutput) {
  const std::string output = ScratchDir("progress") + "/out.mp4";
  TitleJob job;
  job.outputOptions = With(kSmallMp4, {{"t", "4"}});
  std::vector<TProgressInfo> reports;
  TEngineCallbacks callbacks;
  callbacks.progress = [&](TProgressInfo& info) { reports.push_back(info); };
  ASSERT_TRUE(Convert(job, output, callbacks));
  ASSERT_FALSE(reports.empty());
  const TProgressInfo& last = reports.back();
  EXPECT_EQ(last.FileIndex, -1);
  EXPECT_EQ(last.FrameNumber, 100);
  EXPECT_EQ(last.TotalDuration, 4000000);
  // The last picture lasts until 4 s: the report reaches there, not a frame short.
  EXPECT_EQ(last.CurrentDuration, 4000000);
  EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(std::filesystem::file_size(output)));
  EXPECT_GT(last.BitRate, 0);
}

// A picture-count limit ends the whole run on the picture that reaches it
// (the pictures still on their way to the encoder count): the sound stops
// there too instead of running on to the end of the title.
TEST_F(TranscodeRunTest, FrameLimitEndsTheSoundWithThePictures) {
  const std::string output = ScratchDir("frame_limit") + "/out.avi";
  TitleJob job;
  job.outputOptions = {{"s", "320x240"}, {"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"vframes", "30"}};
  ASSERT_TRUE(Convert(job, output));
  const DecodedMedia media = DecodeFile(output, 60);
  EXPECT_EQ(media.frames.size(), 30u);
  ASSERT_GT(media.sampleRate, 0);
  const double soundSeconds = media.samples.size() / static_cast<double>(media.sampleRate);
  EXPECT_LE(soundSeconds, 30 / 25.0);
}

// The size told on the way is what the muxer has written so far: half-way
// through the 20-second title, a good part of the file.
TEST_F(TranscodeRunTest, ProgressTellsTheSizeWrittenSoFar) {
  const std::string output = ScratchDir("progress_size") + "/out.mp4";
  TitleJob job;
  job.outputOptions = kSmallMp4;
  const std::vector<TProgressInfo> reports = ReportsOfRun(job, output);
  const auto halfway = std::find_if(reports.begin(), reports.end(),
                                    [](const TProgressInfo& info) { return info.CurrentDuration >= 10000000; });
  ASSERT_NE(halfway, reports.end());
  EXPECT_GT(halfway->CurrentSize, static_cast<int64_t>(std::filesystem::file_size(output)) / 4);
}

// A looped input without a recording time plays until something ends it
// (here the frame limit, 5 s of a 2 s title): its length is unknown, so
// progress is never told against the length of one pass.
TEST_F(TranscodeRunTest, LoopedInputWithoutAnEndTellsNoLength) {
  TitleJob job;
  job.disc = "twelve_titles";
  job.inputOptions = {{"loop_input", ""}};
  job.outputOptions = With(kSmallMp4, {{"vframes", "125"}});
  const std::vector<TProgressInfo> reports = ReportsOfRun(job, ScratchDir("looped_progress") + "/out.mp4");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().FrameNumber, 125);
  for (const TProgressInfo& info : reports) EXPECT_EQ(info.TotalDuration, -1);
}

enum class HookAction { PaintWhite, PaintWithoutUpdate, Throw, StopAtOnce };

struct HookCase {
  const char* name;
  HookAction action;
  bool changesPicture;
  bool calledForEveryFrame;
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class HookTest : public TranscodeRunTest, public testing::WithParamInterface<HookCase> {};

TEST_P(HookTest, HookSeesEveryDecodedPictureUntilItStops) {
  const HookCase& c = GetParam();
  TCustomFFmpeg engine;
  const std::string output = SetUpTwoSeconds(engine, std::string("hook_") + c.name);
  engine.SetCustomHookEnabled(true);
  int calls = 0;
  int lastFrameNumber = 0;
  int64_t lastPts = -1;
  std::set<std::thread::id> threads;
  TEngineCallbacks callbacks;
  callbacks.customHook = [&](THookInfo& info) {
    ++calls;
    // In picture order, one picture at a time, on one thread.
    EXPECT_EQ(info.FrameNumber, calls);
    EXPECT_GT(info.PTS, lastPts);
    lastPts = info.PTS;
    threads.insert(std::this_thread::get_id());
    lastFrameNumber = info.FrameNumber;
    EXPECT_EQ(info.Bitmap->Width, 720);
    EXPECT_EQ(info.Bitmap->Height, 576);
    switch (c.action) {
      case HookAction::PaintWhite: std::fill(info.Bitmap->Pixels.begin(), info.Bitmap->Pixels.end(), 255); break;
      case HookAction::PaintWithoutUpdate:
        std::fill(info.Bitmap->Pixels.begin(), info.Bitmap->Pixels.end(), 255);
        info.Update = false;
        break;
      case HookAction::Throw: throw std::runtime_error("hook broke");
      case HookAction::StopAtOnce: info.StopHook = true; break;
    }
  };
  AvLogCapture log;
  TRunControl control;
  EXPECT_TRUE(engine.Transcode(control, callbacks));
  engine.Release();
  EXPECT_EQ(calls, c.calledForEveryFrame ? 50 : 1);
  EXPECT_EQ(lastFrameNumber, c.calledForEveryFrame ? 50 : 1);
  EXPECT_EQ(threads.size(), 1u);
  if (c.action == HookAction::Throw) {
    EXPECT_TRUE(log.Has(AV_LOG_ERROR, "Error occurs OnCustomHook: hook broke"));
  }
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_EQ(media.frames.size(), 50u);
  for (const DecodedFrame& frame : media.frames)
    EXPECT_EQ(frame.mark.second == -1, c.changesPicture) << "at " << frame.seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookTest,
                         testing::Values(HookCase{"paint_white", HookAction::PaintWhite, true, true},
                                         HookCase{"no_update", HookAction::PaintWithoutUpdate, false, true},
                                         HookCase{"throws", HookAction::Throw, false, true},
                                         HookCase{"stop_hook", HookAction::StopAtOnce, false, false}),
                         [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

// Effects on the planar picture see the decoded 4:2:0 picture and change
// only the pictures they say they change; the BGR hook is left out while
// nobody wants it.
class PaintFromOneSecond : public TPictureHook {
 public:
  bool Changes(std::int64_t ptsUs) const override { return ptsUs >= 1000000; }
  void Apply(TPlanarPicture& picture, std::int64_t ptsUs) override {
    ++applied;
    EXPECT_GE(ptsUs, 1000000);
    EXPECT_EQ(picture.Width, 720);
    EXPECT_EQ(picture.Height, 576);
    EXPECT_EQ(picture.ChromaShiftX, 1);
    EXPECT_EQ(picture.ChromaShiftY, 1);
    EXPECT_FALSE(picture.FullRange);
    EXPECT_TRUE(picture.ChromaCositedX) << "MPEG-2 sites chroma on the even columns";
    for (int y = 0; y < picture.Height; ++y) std::fill_n(picture.Planes[0] + y * picture.Strides[0], picture.Width, 235);
  }
  void ApplyBgr(TBitmap&, std::int64_t) override { ADD_FAILURE() << "a 4:2:0 picture went through BGR"; }
  int applied = 0;
};

TEST_F(TranscodeRunTest, PictureHookChangesThePicturesItAsksFor) {
  TCustomFFmpeg engine;
  const std::string output = SetUpTwoSeconds(engine, "picture_hook");
  engine.SetCustomHookEnabled(true);
  PaintFromOneSecond hook;
  int bgrCalls = 0;
  TEngineCallbacks callbacks;
  callbacks.pictureHook = [&] { return &hook; };
  callbacks.customHook = [&](THookInfo&) { ++bgrCalls; };
  callbacks.customHookWanted = [] { return false; };
  TRunControl control;
  EXPECT_TRUE(engine.Transcode(control, callbacks));
  engine.Release();
  EXPECT_EQ(hook.applied, 25);
  EXPECT_EQ(bgrCalls, 0);
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_EQ(media.frames.size(), 50u);
  for (const DecodedFrame& frame : media.frames)
    EXPECT_EQ(frame.mark.second == -1, frame.seconds > 0.99) << "at " << frame.seconds << " s";
}

// A paused run's stages finish what they hold and then wait: the hook is
// called no more until the run resumes, and no picture is lost meanwhile.
TEST_F(TranscodeRunTest, PauseHoldsTheHookAndResumeLosesNoPicture) {
  using namespace std::chrono_literals;
  TCustomFFmpeg engine;
  const std::string output = SetUpTwoSeconds(engine, "pause_hook");
  engine.SetCustomHookEnabled(true);
  std::atomic<int> calls = 0;
  TEngineCallbacks callbacks;
  callbacks.customHook = [&](THookInfo&) {
    ++calls;
    std::this_thread::sleep_for(20ms);
  };
  TRunControl control;
  std::thread pauser([&] {
    while (calls < 5) std::this_thread::sleep_for(1ms);
    control.Pause();
  });
  auto run = std::async(std::launch::async, [&] { return engine.Transcode(control, callbacks); });
  pauser.join();
  std::this_thread::sleep_for(400ms);  // what was queued is worked off
  const int whilePaused = calls;
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(calls, whilePaused);
  EXPECT_LT(whilePaused, 50);
  control.Resume();
  EXPECT_TRUE(run.get());
  engine.Release();
  EXPECT_EQ(calls, 50);
  EXPECT_EQ(DecodeFile(output, 60).frames.size(), 50u);
}

TEST_F(TranscodeRunTest, PreviewShowsTheEncodedPictureAndAClosedWindowEndsIt) {
  TCustomFFmpeg engine;
  const std::string output = SetUpTwoSeconds(engine, "preview");
  engine.SetPreviewFlags(kPreviewWindowFlag);
  int windowCalls = 0;
  TEngineCallbacks callbacks;
  callbacks.previewWindow = [&](const TBitmap& picture, int64_t, int frameNumber) {
    ++windowCalls;
    EXPECT_EQ(picture.Width, 320);
    EXPECT_EQ(picture.Height, 240);
    EXPECT_GE(frameNumber, 1);
    return false;  // the user closed the window
  };
  TRunControl control;
  EXPECT_TRUE(engine.Transcode(control, callbacks));
  engine.Release();
  EXPECT_EQ(windowCalls, 1);
  EXPECT_EQ(engine.PreviewFlags(), 0);
}

// A frame hook library gets every decoded picture with its time and may
// change it in place: this one paints the pictures from the second second on.
TEST_F(TranscodeRunTest, HookLibraryChangesThePicturesFromItsTimeOn) {
  const std::string output = ScratchDir("vhook") + "/out.mp4";
  TitleJob job;
  job.outputOptions = With(kSmallMp4, {{"t", "2"}, {"vhook", BuildDir() + "/vhook_paint_from_time.so 1000000"}});
  ASSERT_TRUE(Convert(job, output));
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_EQ(media.frames.size(), 50u);
  for (const DecodedFrame& frame : media.frames)
    EXPECT_EQ(frame.mark.second == -1, frame.seconds > 0.99) << "at " << frame.seconds << " s";
}

// x264 looks dozens of pictures ahead: a preview shows the picture just sent
// with the time of the last frame the encoder has coded, far behind it.
TEST_F(TranscodeRunTest, PreviewTellsTheTimeOfTheLastCodedFrame) {
  const std::string output = ScratchDir("preview_time") + "/out.mp4";
  TCustomFFmpeg engine;
  TitleJob job;
  job.outputOptions = With(kSmallMp4, {{"t", "4"}});
  SetUpJob(engine, job, output);
  engine.SetPreviewFlags(kPreviewBitmapFlag);
  struct Preview {
    int64_t ptsUs;
    int frameNumber;
    FrameMark mark;  // of the picture shown
  };
  std::vector<Preview> previews;
  TEngineCallbacks callbacks;
  callbacks.previewBitmap = [&](const TBitmap& bitmap, int64_t ptsUs, int frameNumber) {
    FramePtr picture = NewFrame();
    picture->format = AV_PIX_FMT_BGR24;
    picture->width = bitmap.Width;
    picture->height = bitmap.Height;
    picture->data[0] = const_cast<uint8_t*>(bitmap.Pixels.data());
    picture->linesize[0] = bitmap.Stride;
    previews.push_back({ptsUs, frameNumber, MarkOfFrame(picture.get())});
  };
  EXPECT_TRUE(RunToEnd(engine, callbacks));
  ASSERT_FALSE(previews.empty());
  constexpr int64_t kFrameUs = 40000;
  constexpr int kLookAhead = 10;
  for (const Preview& preview : previews) {
    EXPECT_EQ(preview.ptsUs % kFrameUs, 0) << preview.ptsUs;
    EXPECT_LE(preview.ptsUs / kFrameUs, preview.frameNumber - 1 - kLookAhead) << "frame " << preview.frameNumber;
    // The picture is the one of that time, not one the encoder still holds.
    EXPECT_EQ(preview.mark, (FrameMark{1, static_cast<int>(preview.ptsUs / 1000000)})) << preview.ptsUs;
  }
}

TEST_F(TranscodeRunTest, CopiedVideoRefusesPreviewsAndHooks) {
  for (const bool hook : {false, true}) {
    SCOPED_TRACE(hook ? "hook" : "preview");
    const std::string output = ScratchDir("copy_refused") + "/out.mpg";
    TCustomFFmpeg engine;
    TitleJob job;
    job.outputOptions = {{"vcodec", "copy"}, {"acodec", "mp2"}};
    SetUpJob(engine, job, output);
    if (hook)
      engine.SetCustomHookEnabled(true);
    else
      engine.SetPreviewFlags(kPreviewBitmapFlag);
    TRunControl control;
    try {
      engine.Transcode(control, {});
      ADD_FAILURE() << "no exception";
    } catch (const FFmpegException& error) {
      EXPECT_STREQ(error.what(), hook ? "-vcodec copy and CustomHook are incompatible (frames are not decoded)"
                                      : "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
    }
    engine.Release();
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST_F(TranscodeRunTest, CopiedStreamsKeepTheTitle) {
  const std::string output = ScratchDir("copy") + "/out.mpg";
  TitleJob job;
  job.outputOptions = {{"f", "dvd"}, {"vcodec", "copy"}, {"acodec", "copy"}, {"t", "4"}};
  ASSERT_TRUE(Convert(job, output));
  const ProbedFile probed = Probe(output);
  ASSERT_EQ(probed.video.size(), 1u);
  EXPECT_EQ(probed.video[0].codec, "mpeg2video");
  ASSERT_EQ(probed.audio.size(), 1u);
  EXPECT_EQ(probed.audio[0].codec, "ac3");
  const DecodedMedia media = DecodeFile(output, 60);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_EQ(media.frames.front().mark, (FrameMark{1, 0}));
  // Copied packets are cut at their decoding time: the last pictures may run a little past the end.
  EXPECT_GE(media.frames.back().mark.second, 3);
  EXPECT_LE(media.frames.back().mark.second, 4);
  EXPECT_EQ(ToneOf(media), 440);
}

}  // namespace
}  // namespace kx::test
