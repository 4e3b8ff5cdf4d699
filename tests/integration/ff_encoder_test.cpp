// The encoder component on test disc titles: building the task list, runs
// inline and on worker threads, stop, pause, failing tasks, previews and
// extra streams. The test thread is the main thread; it waits the way a GUI
// does, running the workers' main-thread calls meanwhile.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "dvd_title_probe.h"
#include "engine/component/ff_encoder.h"
#include "engine/component/main_thread_queue.h"
#include "engine/component/preview_surface.h"
#include "support/decoded_media.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What OnTerminate delivered, from whichever thread.
class Ends {
 public:
  // Adds the info and the calling thread's id under one lock, so entry i of Threads() is always
  // the thread that delivered entry i of List(). OnTerminate may arrive from worker threads, so
  // every reader below also takes the mutex.
  void Add(const TTerminateInfo& info) {
    std::lock_guard lock(mutex_);
    ends_.push_back(info);
    threads_.push_back(std::this_thread::get_id());
  }
  // Returns a copy taken under the lock, so tests can iterate over it while workers keep adding
  // ends.
  std::vector<TTerminateInfo> List() const {
    std::lock_guard lock(mutex_);
    return ends_;
  }
  // Works on List()'s copy, so the lock is not held while the indexes are collected.
  std::vector<int> Indexes() const {
    std::vector<int> indexes;
    for (const TTerminateInfo& end : List()) indexes.push_back(end.TaskIndex);
    return indexes;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  // Counts ends whose TaskIndex is -1, which these tests read as the end of a whole run rather
  // than of one task. For example, indexes {0, 1, 2, -1} give 1, and a second run over the same
  // encoder brings the count to 2.
  int RunEnds() const {
    const std::vector<int> indexes = Indexes();
    return static_cast<int>(std::count(indexes.begin(), indexes.end(), -1));
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<TTerminateInfo> ends_;
  std::vector<std::thread::id> threads_;
};

// A 160x120 output keeps each encode short. The preview test later expects pictures exactly 160
// wide.
TOutputOptions SmallOutput() {
  TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  return options;
}

// Runs main-thread calls until `done` or the deadline; false on the deadline.
template <class Done>
bool WaitFor(Done done, std::chrono::seconds limit = 120s) {
  // The deadline is fixed once, before draining begins, so slow main-thread calls eat into the
  // same limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool inTime = true;
  // The predicate stops the drain either when the condition holds or when the deadline has passed,
  // and inTime records which.
  MainThreadQueue::Instance().WaitDraining([&] {
    inTime = std::chrono::steady_clock::now() < deadline;
    return done() || !inTime;
  });
  // Tests done() again instead of returning inTime, so a condition that became true right at the
  // deadline still counts as success.
  return done();
}

class FFEncoderTest : public testing::Test {
 protected:
  // Each test gets a scratch folder named after itself, so outputs of different tests never
  // collide. A failed library load stops the test here.
  void SetUp() override {
    LoadPlugIn();
    ASSERT_TRUE(encoder_.LoadAVLib(BuildDir() + "/LibAV")) << encoder_.LastErrMsg();
    // Every end, from whichever thread delivers it, is recorded in ends_ for the tests to inspect.
    encoder_.SetOnTerminate([this](TFFEncoder*, const TTerminateInfo& info) { ends_.Add(info); });
    dir_ = ScratchDir(std::string("ff_encoder_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // A task reading title `title` (0-based) of `disc`.
  int AddTitle(const std::string& disc, int title) {
    // The title is chosen through the plug-in's global DVD parameter, which AddTask reads. It must
    // therefore be set right before each AddTask, here for chapters 0 to 99.
    DVDPlugIn::SetDVDParam(Param(title, 0, 99, 0x80, 0));
    const int index = encoder_.AddTask("opendvd:" + DiscFolder(disc));
    // EXPECT rather than ASSERT: a failed add still returns -1, and the caller carries on with
    // that index.
    EXPECT_GE(index, 0) << encoder_.LastErrMsg();
    return index;
  }

  // ... with one output file `name` in the test's folder.
  int AddTitleTo(const std::string& disc, int title, const std::string& name, TOutputOptions options = SmallOutput()) {
    const int index = AddTitle(disc, title);
    // A failure is reported, but the index is returned anyway.
    EXPECT_TRUE(encoder_.SetOutputFile(index, Out(name), &options)) << encoder_.LastErrMsg();
    return index;
  }

  std::string Out(const std::string& name) const { return dir_ + "/" + name; }

  // Titles are 0-based when added but 1-based in frame marks. For example, title 1 of 2 seconds
  // must span marks {2, 0} to {2, 1}.
  void ExpectTitle(const std::string& name, int title, int seconds) {
    SCOPED_TRACE(name);
    const DecodedMedia media = DecodeFile(Out(name), 60);
    ASSERT_FALSE(media.frames.empty());
    EXPECT_EQ(media.frames.front().mark, (FrameMark{title, 0}));
    EXPECT_EQ(media.frames.back().mark, (FrameMark{title, seconds - 1}));
  }

  // Until the `runs`th run end since the test began.
  bool AwaitRunEnd(int runs = 1) {
    // Counts run ends since the fixture began. A second run in the same test therefore waits for
    // 2.
    return WaitFor([this, runs] { return ends_.RunEnds() >= runs; });
  }

  // Members are destroyed in reverse order, so ends_ is destroyed after encoder_.
  Ends ends_;  // outlives the encoder, which may still report into it
  TFFEncoder encoder_;
  std::string dir_;
};

// Values below 100 are raised to 100: 50 and -5 read back as 100, while 101 is kept.
TEST_F(FFEncoderTest, ProgressIntervalIsAtLeastAHundredMilliseconds) {
  for (const auto& [set, read] : {std::pair{50, 100}, {100, 100}, {101, 101}, {-5, 100}}) {
    encoder_.SetProgressInterval(set);
    EXPECT_EQ(encoder_.ProgressInterval(), read) << set;
  }
  EXPECT_EQ(TFFEncoder::Version(), "3.3");
  encoder_.SetAbout("Converts DVD titles");
  EXPECT_EQ(encoder_.About(), "Converts DVD titles");
}

// The message for a missing plain file is the path followed by the system's error text, and the
// add returns -1.
TEST_F(FFEncoderTest, BuildingTheListAndItsFailures) {
  const std::string missing = dir_ + "/missing.vob";
  EXPECT_EQ(encoder_.AddTask(missing), -1);
  EXPECT_EQ(encoder_.LastErrMsg(), missing + ": No such file or directory");

  TInputOptions input;
  // Options are separated by <CRLF>. Only the invalid ss value is checked for in the message, and
  // the failed add must leave the list empty.
  input.ExtOptions = "nosuchoption_at_all=1<CRLF>ss=abc";
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  EXPECT_EQ(encoder_.AddTask("opendvd:" + DiscFolder("twelve_titles"), &input), -1);
  EXPECT_NE(encoder_.LastErrMsg().find("ss"), std::string::npos) << encoder_.LastErrMsg();
  EXPECT_EQ(encoder_.TasksCount(), 0);

  // The record's empty file name becomes the task's input name.
  input.ExtOptions.clear();
  // The parameter is set again because every AddTask consumes it afresh.
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  const int task = encoder_.AddTask("opendvd:" + DiscFolder("twelve_titles"), &input);
  ASSERT_EQ(task, 0) << encoder_.LastErrMsg();
  // AddTask writes the input name back into the empty FileName of the record it was given.
  EXPECT_EQ(input.FileName, "opendvd:" + DiscFolder("twelve_titles"));
  EXPECT_EQ(encoder_.InputProbe(0, 0).VideoStreamCount(), 1);
  EXPECT_EQ(encoder_.InputProbe(0, 0).AudioStreamCount(), 1);

  // Fills the task up to kMaxOutputFiles. The next output must fail with a message naming the
  // limit of 20.
  for (int i = 0; i < kMaxOutputFiles; ++i)
    ASSERT_TRUE(encoder_.SetOutputFile(task, Out("out" + std::to_string(i) + ".mp4"))) << encoder_.LastErrMsg();
  EXPECT_FALSE(encoder_.SetOutputFile(task, Out("one_too_many.mp4")));
  EXPECT_EQ(encoder_.LastErrMsg(), "max output files 20 reached");
  // Only task 0 exists, so index 1 throws instead of returning false.
  EXPECT_THROW(encoder_.SetOutputFile(1, Out("x.mp4")), std::out_of_range);
  encoder_.RemoveTask(0);
  EXPECT_EQ(encoder_.TasksCount(), 0);
  // Outputs never written are deleted with their task.
  EXPECT_TRUE(fs::is_empty(dir_));

  // Outputs that cannot be made leave the task usable.
  const int second = AddTitle("twelve_titles", 1);
  // A regular file stands where a folder is needed, so the output path below it cannot be created.
  fs::path notAFolder = Out("file");
  std::ofstream(notAFolder) << "x";
  TOutputOptions options = SmallOutput();
  EXPECT_FALSE(encoder_.SetOutputFile(second, (notAFolder / "out.mp4").string(), &options));
  EXPECT_NE(encoder_.LastErrMsg().find("Not a directory"), std::string::npos) << encoder_.LastErrMsg();
  options.VideoCodec = "nosuchencoder";
  EXPECT_FALSE(encoder_.SetOutputFile(second, Out("bad.mp4"), &options));
  EXPECT_NE(encoder_.LastErrMsg().find("Unknown encoder 'nosuchencoder'"), std::string::npos) << encoder_.LastErrMsg();
  options = SmallOutput();
  // After two failed SetOutputFile calls, the same task still accepts a valid output.
  ASSERT_TRUE(encoder_.SetOutputFile(second, Out("good.mp4"), &options)) << encoder_.LastErrMsg();
  // Argument 0 runs the list inline, so both ends (the task's and the run's) have been delivered
  // when this returns. That is why size 2 can be checked at once.
  encoder_.StartTask(0);
  ASSERT_EQ(ends_.List().size(), 2u);
  EXPECT_TRUE(ends_.List()[0].Finished) << ends_.List()[0].ExceptionMsg;
  ExpectTitle("good.mp4", 2, 2);
  // The output that failed to set up leaves no file behind.
  EXPECT_FALSE(fs::exists(Out("bad.mp4")));
}

// Files of `folder` that this process holds open.
int OpenFilesUnder(const fs::path& folder) {
  // Lists this process's open descriptors through Linux's /proc/self/fd. The trailing "/" keeps a
  // sibling folder that shares the prefix from matching.
  int count = 0;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor can close between listing and reading its link, so errors are skipped rather
    // than thrown.
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && target.string().starts_with(folder.string() + "/")) ++count;
  }
  return count;
}

// A queued title holds nothing of the disc: only the task being set up has
// its input open, and each task opens its title again when it starts, with
// the title, chapters and streams it was set up with.
TEST_F(FFEncoderTest, QueuedTasksHoldNoInputAndOpenTheirOwnTitleWhenTheyStart) {
  const fs::path disc = DiscFolder("twelve_titles");
  AddTitleTo("twelve_titles", 0, "t0.mp4");
  // The baseline is whatever the one task being set up holds open.
  const int oneTitle = OpenFilesUnder(disc);
  ASSERT_GT(oneTitle, 0) << "an open title reads its files";
  for (int title = 1; title < 12; ++title) AddTitleTo("twelve_titles", title, "t" + std::to_string(title) + ".mp4");
  // Eleven more tasks leave the count unchanged: each queued task has released its input.
  EXPECT_EQ(OpenFilesUnder(disc), oneTitle);
  // ... yet every task's probe still describes its title, queued or done.
  const auto expectDescribed = [this](const std::string& when) {
    for (int task = 0; task < encoder_.TasksCount(); ++task) {
      SCOPED_TRACE(when + ", task " + std::to_string(task));
      TAVProbe& probe = encoder_.InputProbe(task, 0);
      EXPECT_EQ(probe.VideoStreamCount(), 1);
      EXPECT_EQ(probe.AudioStreamCount(), 1);
      TFileStreamInfo file;
      probe.GetFileStreamInfo(file);
      // The duration is in microseconds: about 2 s, allowing 0.3 s either way.
      EXPECT_NEAR(file.Duration, 2000000, 300000);
      TVideoStreamInfo video;
      probe.GetVideoStreamInfo(-1, video);
      EXPECT_EQ(video.Width, 720);
      EXPECT_EQ(video.Height, 576);
      EXPECT_NE(probe.FileInfoText().find("Stream #1"), std::string::npos);
    }
  };
  expectDescribed("queued");
  // Changing the global parameter after set-up must not affect any task; each task opens the title
  // it was added with.
  DVDPlugIn::SetDVDParam(Param(5, 0, 99, 0x80, 0));  // what the window last set must not matter
  // A non-zero argument runs the list on worker threads, so the test drains main-thread calls
  // until the run end.
  encoder_.StartTask(2);
  ASSERT_TRUE(AwaitRunEnd());
  for (const TTerminateInfo& end : ends_.List()) EXPECT_TRUE(end.Finished) << end.TaskIndex << end.ExceptionMsg;
  expectDescribed("after the run");
  // Titles 0, 7 and 11 are expected to carry marks 1, 8 and 12.
  for (int title : {0, 7, 11}) ExpectTitle("t" + std::to_string(title) + ".mp4", title + 1, 2);
  encoder_.ClearTasks();
  // Once the list is cleared, nothing under the disc folder stays open.
  EXPECT_EQ(OpenFilesUnder(disc), 0);
}

// A disc taken away between the set-up and the run: each task ends failed
// with the reason, naming its input, and the run still ends.
TEST_F(FFEncoderTest, TitleThatCannotBeOpenedAtItsStartFailsAndTheRunGoesOn) {
  const fs::path disc = dir_ + "/disc";
  // A private copy of the disc lets the test delete it without touching the shared fixture.
  fs::copy(DiscFolder("twelve_titles"), disc, fs::copy_options::recursive);
  for (int title = 0; title < 3; ++title) {
    DVDPlugIn::SetDVDParam(Param(title, 0, 99, 0x80, 0));
    const int task = encoder_.AddTask("opendvd:" + disc.string());
    ASSERT_EQ(task, title) << encoder_.LastErrMsg();
    TOutputOptions options = SmallOutput();
    ASSERT_TRUE(encoder_.SetOutputFile(task, Out("t" + std::to_string(title) + ".mp4"), &options));
  }
  // Removed after every task is set up but before any task starts.
  fs::remove_all(disc);
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());
  const std::vector<TTerminateInfo> ends = ends_.List();
  // Three failed task ends, then the run end.
  ASSERT_EQ(ends.size(), 4u);
  for (int task = 0; task < 3; ++task) {
    EXPECT_FALSE(ends[task].Finished);
    EXPECT_TRUE(ends[task].Exception);
    // rfind with position 0 returning 0 is a starts-with check: the message must begin with the
    // task's input name.
    EXPECT_EQ(ends[task].ExceptionMsg.rfind("opendvd:" + disc.string() + ": ", 0), 0u) << ends[task].ExceptionMsg;
  }
  EXPECT_EQ(ends.back().TaskIndex, -1);
}

TEST_F(FFEncoderTest, InlineRunReturnsAfterEveryEndAndLocksTheListUntilCleared) {
  for (int title = 0; title < 3; ++title) AddTitleTo("twelve_titles", title, "t" + std::to_string(title) + ".mp4");
  encoder_.StartTask(0);
  // An inline run delivers every end before StartTask returns, in list order, and then -1.
  EXPECT_EQ(ends_.Indexes(), (std::vector<int>{0, 1, 2, -1}));
  for (const TTerminateInfo& end : ends_.List()) {
    EXPECT_TRUE(end.Finished) << end.TaskIndex;
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
  }
  // Inline, every end is delivered on the test thread itself.
  for (std::thread::id id : ends_.Threads()) EXPECT_EQ(id, std::this_thread::get_id());
  for (int title = 0; title < 3; ++title) ExpectTitle("t" + std::to_string(title) + ".mp4", title + 1, 2);

  // Expects a std::runtime_error with exactly this text. Returning normally counts as a failure.
  const auto refused = [](const std::function<void()>& operation, const std::string& text) {
    try {
      operation();
      ADD_FAILURE() << "not refused: " << text;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), text);
    }
  };
  // After an inline run, the list refuses edits and restarts until ClearTasks.
  refused([&] { encoder_.AddTask(Out("t0.mp4")); }, "Cannot AddTask while working.");
  refused([&] { encoder_.SetOutputFile(0, Out("again.mp4")); }, "Cannot SetOutputFile while working.");
  refused([&] { encoder_.RemoveTask(0); }, "Cannot RemoveTask while working.");
  refused([&] { encoder_.StartTask(0); }, "Cannot StartTask while working.");
  // The refused StartTask delivered no further end.
  EXPECT_EQ(ends_.List().size(), 4u);  // starting again delivered nothing

  // Clearing unlocks the list, so the next task gets index 0 again.
  encoder_.ClearTasks();
  EXPECT_EQ(encoder_.TasksCount(), 0);
  EXPECT_EQ(AddTitle("twelve_titles", 0), 0);
}

TEST_F(FFEncoderTest, TwoAtATimeOverFiveTasks) {
  std::mutex mutex;
  std::vector<bool> started(5, false);
  // Both callbacks come from worker threads, so these counters are touched only under mutex.
  int running = 0, mostRunning = 0;
  // A task runs from its first hooked frame to its final progress report.
  encoder_.SetOnCustomHook([&](TFFEncoder*, PHookInfo info) {
    std::lock_guard lock(mutex);
    // The hook fires for every frame, so only a task's first frame counts as its start.
    if (started.at(info->TaskIndex)) return;
    started[info->TaskIndex] = true;
    mostRunning = std::max(mostRunning, ++running);
  });
  encoder_.SetOnProgress([&](TFFEncoder*, PProgressInfo info) {
    std::lock_guard lock(mutex);
    // FileIndex -1 marks a task's final progress report, which ends its running span.
    if (info->FileIndex == -1) --running;
  });
  TOutputOptions options = SmallOutput();
  // Without CustomHook, the hook callback would never fire and no start would be counted.
  options.CustomHook = true;
  for (int title = 0; title < 5; ++title)
    AddTitleTo("twelve_titles", title, "t" + std::to_string(title) + ".mp4", options);
  encoder_.StartTask(2);
  ASSERT_TRUE(AwaitRunEnd());

  std::vector<int> indexes = ends_.Indexes();
  ASSERT_EQ(indexes.size(), 6u);
  EXPECT_EQ(indexes.back(), -1);
  indexes.pop_back();
  std::sort(indexes.begin(), indexes.end());
  // Tasks end in completion order, so the indexes are sorted before comparison. Only the run end
  // is known to come last.
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const TTerminateInfo& end : ends_.List()) EXPECT_TRUE(end.Finished) << end.TaskIndex << end.ExceptionMsg;
  // In this run, every end is expected on a worker, unlike in the inline run.
  for (std::thread::id id : ends_.Threads()) EXPECT_NE(id, std::this_thread::get_id());
  // With StartTask(2), no more than two of the five tasks ever overlap.
  EXPECT_EQ(mostRunning, 2);
  EXPECT_EQ(running, 0);
  for (int title = 0; title < 5; ++title) ExpectTitle("t" + std::to_string(title) + ".mp4", title + 1, 2);
}

// x264 hands its quantiser to every packet, its last report one of -1: the
// reports carry them as signed numbers, never as huge unsigned ones.
TEST_F(FFEncoderTest, ProgressQualityIsTheQuantiser) {
  std::mutex mutex;
  std::vector<float> qualities;
  encoder_.SetOnProgress([&](TFFEncoder*, PProgressInfo info) {
    std::lock_guard lock(mutex);
    // Collected under the mutex because reports may arrive off the test thread.
    qualities.push_back(info->Quality);
  });
  TOutputOptions options = SmallOutput();
  options.VideoCodec = "libx264";
  encoder_.SetProgressInterval(100);
  AddTitleTo("twelve_titles", 0, "quality.mp4", options);
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());
  ASSERT_FALSE(qualities.empty());
  // A quantiser read as a huge unsigned number would land far above the upper bound of 69.
  for (float quality : qualities) {
    EXPECT_GE(quality, -1.0f);
    EXPECT_LE(quality, 69.0f);
  }
}

class StopTest : public FFEncoderTest, public testing::WithParamInterface<bool> {};

TEST_P(StopTest, StopDuringTheFirstOfThreeEndsEveryTaskThenTheRun) {
  // The parameter selects whether Stop waits for the ends before returning.
  const bool wait = GetParam();
  // Atomic because the progress callback writes it while the test thread reads it.
  std::atomic<std::int64_t> reached{0};
  encoder_.SetOnProgress([&](TFFEncoder*, PProgressInfo info) { reached = info->CurrentDuration; });
  encoder_.SetProgressInterval(100);
  AddTitleTo("three_titles", 0, "long.mp4");
  AddTitleTo("twelve_titles", 1, "never1.mp4");
  AddTitleTo("twelve_titles", 2, "never2.mp4");
  encoder_.StartTask(1);
  // ClearTasks is refused while the run is working.
  EXPECT_THROW(encoder_.ClearTasks(), std::runtime_error);
  // Waits until the first task is past 3 s (3000000 µs) of its 20-second title, so Stop lands
  // mid-file.
  ASSERT_TRUE(WaitFor([&] { return reached > 3000000; }));
  encoder_.Stop(wait);
  // A non-waiting Stop delivers the ends later, so the test drains until the run end.
  if (!wait) {
    ASSERT_TRUE(AwaitRunEnd());
  }

  // Waiting, everything was delivered before Stop returned, in list order.
  std::vector<int> indexes = ends_.Indexes();
  // The list order is only checked for a waiting Stop.
  if (wait) {
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, -1}));
  }
  ASSERT_EQ(indexes.size(), 4u);
  EXPECT_EQ(indexes.back(), -1);
  for (const TTerminateInfo& end : ends_.List()) {
    // Stopped tasks end unfinished but without an exception. Only the run end reports Finished.
    EXPECT_EQ(end.Finished, end.TaskIndex == -1) << end.TaskIndex;
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
  }
  // The stopped file plays to where it stopped; the others were never written.
  const DecodedMedia media = DecodeFile(Out("long.mp4"), 60);
  ASSERT_FALSE(media.frames.empty());
  EXPECT_EQ(media.frames.front().mark, (FrameMark{1, 0}));
  EXPECT_GE(media.frames.back().mark.second, 3);
  // Mark seconds from 3 to 18 show the file was cut partway through the 20-second title.
  EXPECT_LT(media.frames.back().mark.second, 19);
  EXPECT_FALSE(fs::exists(Out("never1.mp4")));
  EXPECT_FALSE(fs::exists(Out("never2.mp4")));

  // The run is already over, so this Stop must add no ends.
  encoder_.Stop(true);  // a second stop delivers nothing more
  EXPECT_EQ(ends_.List().size(), 4u);
  encoder_.ClearTasks();
  EXPECT_EQ(encoder_.TasksCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(WaitOrNot, StopTest, testing::Bool());

TEST_F(FFEncoderTest, StopOnAListNeverStartedEndsEveryTaskThenTheRun) {
  AddTitleTo("twelve_titles", 0, "never0.mp4");
  AddTitleTo("twelve_titles", 1, "never1.mp4");
  // On an idle list, a waiting Stop ends each task and then the run, before it returns.
  encoder_.Stop(true);
  EXPECT_EQ(ends_.Indexes(), (std::vector<int>{0, 1, -1}));
  for (const TTerminateInfo& end : ends_.List()) EXPECT_EQ(end.Finished, end.TaskIndex == -1) << end.TaskIndex;
  EXPECT_FALSE(fs::exists(Out("never0.mp4")));
  // The same tasks are not reported twice.
  encoder_.Stop(true);  // nothing more to report
  EXPECT_EQ(ends_.List().size(), 3u);

  // The list stays editable; in the next run the stopped tasks end again at
  // once, unfinished, and the others run.
  AddTitleTo("twelve_titles", 2, "t2.mp4");
  // The list was not locked by the stop, so task 2 could be added.
  encoder_.StartTask(1);
  // Waits for 2 run ends, because the stop already delivered the first -1.
  ASSERT_TRUE(AwaitRunEnd(2));
  const std::vector<TTerminateInfo> ends = ends_.List();
  ASSERT_EQ(ends.size(), 7u);
  std::vector<int> secondRun;
  // Skips the three ends delivered by the stop.
  for (size_t i = 3; i < ends.size(); ++i) {
    secondRun.push_back(ends[i].TaskIndex);
    EXPECT_EQ(ends[i].Finished, ends[i].TaskIndex == 2 || ends[i].TaskIndex == -1) << ends[i].TaskIndex;
  }
  // Workers end tasks in any order, so the indexes are sorted before comparison.
  std::sort(secondRun.begin(), secondRun.end());
  EXPECT_EQ(secondRun, (std::vector<int>{-1, 0, 1, 2}));
  EXPECT_FALSE(fs::exists(Out("never1.mp4")));
  ExpectTitle("t2.mp4", 3, 2);
  encoder_.ClearTasks();
  // With no tasks and no run, Stop reports nothing.
  encoder_.Stop(true);  // an empty idle list has nothing to report
  EXPECT_EQ(ends_.List().size(), 7u);
}

class ThreadPriorityTest : public FFEncoderTest, public testing::WithParamInterface<TThreadPriority> {};

// The worker's nice value, read on the worker itself (progress delivered there).
TEST_P(ThreadPriorityTest, WorkersRunAtTheChosenPriority) {
  const TThreadPriority priority = GetParam();
  // -100 lies outside the nice range of -20 to 19, so it shows whether any report arrived.
  std::atomic<int> workerNice{-100};
  // Events are delivered on the worker itself, so the callback below measures the worker's own
  // priority.
  encoder_.SetTriggerEventInMainThread(false);
  // On Linux, PRIO_PROCESS with a thread id reads that thread's own nice value.
  encoder_.SetOnProgress([&](TFFEncoder*, PProgressInfo) { workerNice = getpriority(PRIO_PROCESS, gettid()); });
  encoder_.SetThreadPriority(priority);
  AddTitleTo("twelve_titles", 0, "t0.mp4");
  const int mainNice = getpriority(PRIO_PROCESS, gettid());
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());
  // The worker's nice value is the caller's plus the priority's offset, capped at 19, the highest
  // nice value.
  EXPECT_EQ(workerNice, std::min(19, mainNice + NiceOffset(priority)));
  EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), mainNice);  // the caller keeps its own
}

INSTANTIATE_TEST_SUITE_P(Preferences, ThreadPriorityTest,
                         testing::Values(TThreadPriority::tpIdle, TThreadPriority::tpLowest, TThreadPriority::tpLower,
                                         TThreadPriority::tpNormal));

// The encoder lives only in the inner scope, so its destructor runs while the run is still
// working.
TEST_F(FFEncoderTest, DestroyingTheEncoderDuringARunStopsAndReportsEverything) {
  {
    TFFEncoder encoder;
    // Reports into the fixture's ends_, which outlives this encoder.
    encoder.SetOnTerminate([this](TFFEncoder*, const TTerminateInfo& info) { ends_.Add(info); });
    for (int task = 0; task < 3; ++task) {
      DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
      ASSERT_EQ(encoder.AddTask("opendvd:" + DiscFolder("three_titles")), task) << encoder.LastErrMsg();
      TOutputOptions options = SmallOutput();
      ASSERT_TRUE(encoder.SetOutputFile(task, Out(std::to_string(task) + ".mp4"), &options));
    }
    encoder.StartTask(2);
  }
  // By the time the destructor has returned, all four ends have been delivered.
  std::vector<int> indexes = ends_.Indexes();
  ASSERT_EQ(indexes.size(), 4u);
  EXPECT_EQ(indexes.back(), -1);
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<int>{-1, 0, 1, 2}));
  // With two tasks at a time, the third task never began writing.
  EXPECT_FALSE(fs::exists(Out("2.mp4")));
}

TEST_F(FFEncoderTest, PauseHoldsTheTaskAndStopEndsItWhilePaused) {
  std::atomic<int> reports{0};
  encoder_.SetOnProgress([&](TFFEncoder*, PProgressInfo) { ++reports; });
  encoder_.SetProgressInterval(100);
  AddTitleTo("three_titles", 0, "long.mp4");
  encoder_.StartTask(1);
  // More than two reports show that encoding is under way before the pause.
  ASSERT_TRUE(WaitFor([&] { return reports > 2; }));
  encoder_.Pause();
  // A condition that is never true turns WaitFor into a timed drain of main-thread calls, here for
  // one second.
  WaitFor([] { return false; }, 1s);  // lets the worker reach its gate
  const int whilePaused = reports;
  WaitFor([] { return false; }, 1s);
  // No report arrived during the second idle second, so the worker really is held.
  EXPECT_EQ(reports, whilePaused);
  EXPECT_TRUE(ends_.List().empty());

  // Stop works on a paused task: it ends unfinished, followed by the run end.
  encoder_.Stop(true);
  EXPECT_EQ(ends_.Indexes(), (std::vector<int>{0, -1}));
  EXPECT_FALSE(ends_.List().front().Finished);
  // The paused, stopped file still decodes to some frames.
  EXPECT_FALSE(DecodeFile(Out("long.mp4"), 60).frames.empty());
}

TEST_F(FFEncoderTest, ResumeLetsAPausedRunFinish) {
  AddTitleTo("twelve_titles", 0, "t0.mp4");
  AddTitleTo("twelve_titles", 1, "t1.mp4");
  // Pausing before the start makes the workers wait at their first check point.
  encoder_.Pause();  // before the start: the workers wait at their first check point
  encoder_.StartTask(1);
  WaitFor([] { return false; }, 1s);
  // Nothing ends during a second of pause.
  EXPECT_TRUE(ends_.List().empty());
  encoder_.Resume();
  ASSERT_TRUE(AwaitRunEnd());
  // After Resume, both tasks finish, in list order, followed by the run end.
  EXPECT_EQ(ends_.Indexes(), (std::vector<int>{0, 1, -1}));
  ExpectTitle("t1.mp4", 2, 2);
}

TEST_F(FFEncoderTest, FailingTasksEndWithTheirErrorAndTheRunGoesOn) {
  // A task without any output fails at its start.
  AddTitle("twelve_titles", 0);  // no output
  TOutputOptions noStreams = SmallOutput();
  // With every stream disabled, the output file has nothing to write.
  noStreams.DisableAudio = noStreams.DisableVideo = noStreams.DisableSubtitle = true;
  AddTitleTo("twelve_titles", 1, "nothing.mp4", noStreams);
  AddTitleTo("twelve_titles", 2, "good.mp4");
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());

  const std::vector<TTerminateInfo> ends = ends_.List();
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[0].TaskIndex, 0);
  EXPECT_TRUE(ends[0].Exception);
  EXPECT_FALSE(ends[0].Finished);
  // The exact messages are checked.
  EXPECT_EQ(ends[0].ExceptionMsg, "At least one output file must be specified");
  EXPECT_EQ(ends[1].TaskIndex, 1);
  EXPECT_TRUE(ends[1].Exception);
  EXPECT_EQ(ends[1].ExceptionMsg, "Output file #0 does not contain any stream");
  EXPECT_EQ(ends[2].TaskIndex, 2);
  EXPECT_TRUE(ends[2].Finished);
  EXPECT_TRUE(ends[2].ExceptionMsg.empty());
  EXPECT_EQ(ends[3].TaskIndex, -1);
  // The streamless output leaves no file, and the third task still converts.
  EXPECT_FALSE(fs::exists(Out("nothing.mp4")));
  ExpectTitle("good.mp4", 3, 2);
}

TEST_F(FFEncoderTest, AnEmptyRunStillEnds) {
  // Even with an empty list, a started run delivers its run end.
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());
  EXPECT_EQ(ends_.Indexes(), (std::vector<int>{-1}));
  encoder_.ClearTasks();
}

// GUI preview windows that the user closes after `open` pictures each.
struct Windows {
  // Atomics keep the counts valid even if Show were ever called off the main thread, which is what
  // offMainThread checks.
  std::atomic<int> made{0};
  std::atomic<int> pictures{0};
  std::atomic<bool> offMainThread{false};
  std::atomic<int> width{0};
};

class TestWindow : public TPreviewSurface {
 public:
  // Each window counts itself as it is built.
  TestWindow(Windows& windows, int open) : windows_(windows), open_(open) { ++windows_.made; }
  bool Show(const TBitmap& picture, std::int64_t, int) override {
    if (!MainThreadQueue::Instance().IsMainThread()) windows_.offMainThread = true;
    windows_.width = picture.Width;
    ++windows_.pictures;
    // Returns false on the open_'th picture, which closes the window. With open 3, pictures 1 and
    // 2 return true and picture 3 returns false.
    return ++shown_ < open_;
  }

 private:
  Windows& windows_;
  int open_;
  int shown_ = 0;
};

TEST_F(FFEncoderTest, PreviewPicturesReachTheMainThread) {
  Windows windows;
  // Every window the encoder creates closes after its third picture.
  SetPreviewSurfaceFactory([&windows] { return std::make_unique<TestWindow>(windows, 3); });
  encoder_.SetPreview(true);
  AddTitleTo("three_titles", 0, "window0.mp4");
  AddTitleTo("three_titles", 0, "window1.mp4");
  encoder_.StartTask(1);
  ASSERT_TRUE(AwaitRunEnd());
  // Each task had its window; closing one ended that task's previews only,
  // and both tasks converted to the end.
  for (const TTerminateInfo& end : ends_.List()) EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
  EXPECT_EQ(windows.made, 2);
  // Two windows times three pictures each gives 6.
  EXPECT_EQ(windows.pictures, 6);
  EXPECT_FALSE(windows.offMainThread);
  // Previews show output-sized pictures, 160 wide as SmallOutput sets.
  EXPECT_EQ(windows.width, 160);
  // Closing its window did not shorten the task: the full 20-second title was converted.
  ExpectTitle("window1.mp4", 1, 20);

  // With the bitmap event assigned, pictures go there instead of a window.
  encoder_.ClearTasks();
  std::atomic<int> bitmaps{0};
  std::atomic<bool> bitmapOffMainThread{false};
  std::atomic<int> bitmapWidth{0};
  // With the bitmap event assigned, the preview pictures go to it and no window is created.
  encoder_.SetPreviewBitmap(true);
  encoder_.SetOnPreviewBitmap([&](TFFEncoder*, const TPreviewInfo& preview) {
    if (!MainThreadQueue::Instance().IsMainThread()) bitmapOffMainThread = true;
    bitmapWidth = preview.Bitmap->Width;
    ++bitmaps;
  });
  AddTitleTo("three_titles", 0, "bitmap.mp4");
  encoder_.StartTask(1);
  // This is the second run of the test, so it waits for the second run end.
  ASSERT_TRUE(AwaitRunEnd(2));
  // Resets the factory so later tests do not build windows that point at this test's local
  // Windows.
  SetPreviewSurfaceFactory(nullptr);
  EXPECT_GT(bitmaps, 3);
  EXPECT_FALSE(bitmapOffMainThread);
  EXPECT_EQ(bitmapWidth, 160);
  // Still the two windows from the first run.
  EXPECT_EQ(windows.made, 2);
}

TEST_F(FFEncoderTest, ExtraAudioStreamsTakeTheirCodecLinesInTurn) {
  TOutputOptions options = SmallOutput();
  // Cleared so that only the codec lines in ExtOptions choose the audio codecs.
  options.AudioCodec.clear();
  // Each newaudio adds an audio stream with the codec line last set. The result is mp2 for the
  // first stream, mp2 for the first added stream, then ac3.
  options.ExtOptions = "acodec=mp2<CRLF>newaudio=<CRLF>acodec=ac3<CRLF>newaudio=";
  AddTitleTo("twelve_titles", 0, "three_tracks.mkv", options);
  // Inline run: one task end and one run end.
  encoder_.StartTask(0);
  ASSERT_EQ(ends_.List().size(), 2u);
  EXPECT_TRUE(ends_.List()[0].Finished) << ends_.List()[0].ExceptionMsg;
  const ProbedFile probed = Probe(Out("three_tracks.mkv"));
  std::vector<std::string> codecs;
  for (const ProbedStream& audio : probed.audio) codecs.push_back(audio.codec);
  // The file must hold three audio streams, in this order.
  EXPECT_EQ(codecs, (std::vector<std::string>{"mp2", "mp2", "ac3"}));
}

}  // namespace
}  // namespace kx::test
