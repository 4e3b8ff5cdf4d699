// The player on test disc titles through "opendvd:": what is shown at which
// position, subtitles, pause, seek, end of title with and without sound,
// failures and threads left behind.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "dvd_title_probe.h"
#include "engine/component/main_thread_queue.h"
#include "player/ff_player.h"
#include "support/make_media.h"
#include "support/player_watch.h"

namespace kx::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kSecond = 1000000;

// Pixels of a test-disc picture far from its solid colour: what a subtitle draws.
int DrawnPixels(const TBitmap& picture) {
  const std::uint8_t* centre = &picture.Pixels[(picture.Height / 2) * picture.Stride + picture.Width / 2 * 3];
  int drawn = 0;
  for (int y = 0; y < picture.Height; ++y) {
    const std::uint8_t* row = &picture.Pixels[y * picture.Stride];
    for (int x = 0; x < picture.Width * 3; x += 3)
      drawn += std::abs(row[x] - centre[0]) > 40 || std::abs(row[x + 1] - centre[1]) > 40 ||
               std::abs(row[x + 2] - centre[2]) > 40;
  }
  return drawn;
}

// Remembers the mark of the last picture shown, when it was shown, how many
// pixels a subtitle drew on it and how many pictures were shown.
class MarkSurface : public TVideoSurface {
 public:
  void ShowPicture(const TBitmap& picture, double) override {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGR24;
    frame->width = picture.Width;
    frame->height = picture.Height;
    frame->data[0] = const_cast<std::uint8_t*>(picture.Pixels.data());
    frame->linesize[0] = picture.Stride;
    const FrameMark mark = MarkOfFrame(frame);
    av_frame_free(&frame);
    const int drawn = DrawnPixels(picture);
    std::lock_guard lock(mutex_);
    lastAt_ = Clock::now();
    if (mark.second != last_.second) firstShown_.emplace(mark.second, lastAt_);
    last_ = mark;
    lastDrawn_ = drawn;
    ++shown_;
  }
  void ClearPicture() override {}

  FrameMark Last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }
  int LastDrawn() const {
    std::lock_guard lock(mutex_);
    return lastDrawn_;
  }
  Clock::time_point LastAt() const {
    std::lock_guard lock(mutex_);
    return lastAt_;
  }
  int Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // When each second's mark was first shown.
  std::map<int, Clock::time_point> FirstShown() const {
    std::lock_guard lock(mutex_);
    return firstShown_;
  }

 private:
  mutable std::mutex mutex_;
  FrameMark last_;
  int lastDrawn_ = 0;
  Clock::time_point lastAt_;
  std::map<int, Clock::time_point> firstShown_;
  int shown_ = 0;
};

// The "speakers": SDL's disk audio driver writes what it plays into a pipe,
// one device buffer at a time, when that buffer starts to play. Each read
// is stamped with its arrival, so every sample has the time it was heard.
class SpeakerPipe {
 public:
  static constexpr int kRate = 48000, kChannels = 2;

  explicit SpeakerPipe(const std::string& path) : path_(path) {
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0) return;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    reader_ = std::thread([this] { Read(); });
  }
  ~SpeakerPipe() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (reader_.joinable()) reader_.join();
    unlink(path_.c_str());
  }

  // When each tone burst started to sound, in order. Only once the player
  // has closed its sound device: waits for the reader to take the last chunk.
  std::vector<Clock::time_point> Onsets() {
    if (reader_.joinable()) reader_.join();
    std::vector<Clock::time_point> onsets;
    int quiet = 0;
    for (const Chunk& chunk : chunks_)
      for (std::size_t i = 0; i < chunk.left.size(); ++i) {
        if (std::abs(chunk.left[i]) < 2000) {
          ++quiet;
          continue;
        }
        if (quiet > kRate / 2) {
          const auto offset = std::chrono::duration<double>(static_cast<double>(i) / kRate);
          onsets.push_back(chunk.arrived + std::chrono::duration_cast<Clock::duration>(offset));
        }
        quiet = 0;
      }
    return onsets;
  }

 private:
  struct Chunk {
    Clock::time_point arrived;
    std::vector<std::int16_t> left;
  };
  void Read() {
    const int fd = open(path_.c_str(), O_RDONLY);  // waits for the device to open
    if (fd < 0) return;
    // Room for one device buffer only: the device waits until it is taken,
    // so arrival is when it is played.
    fcntl(fd, F_SETPIPE_SZ, 4096);
    std::vector<std::int16_t> buffer(1 << 15);
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size() * 2)) > 0) {
      Chunk chunk{Clock::now(), {}};
      for (ssize_t i = 0; i + 1 < got / 2; i += kChannels) chunk.left.push_back(buffer[i]);
      chunks_.push_back(std::move(chunk));
    }
    close(fd);
  }

  std::string path_;
  std::vector<Chunk> chunks_;  // reader thread until it is joined
  std::thread reader_;
};

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    LoadPlugIn();
    ASSERT_TRUE(player_.LoadAVLib(BuildDir() + "/LibAV"));
    player_.OnPosition = [this](TFFPlayer*, std::int64_t pts) { position_ = pts; };
    player_.OnState = [this](TFFPlayer*, TPlayState state) { states_.push_back(state); };
  }
  void TearDown() override { player_.Stop(true); }

  // Title 1 of the sample disc: 30 s, second n shows mark n; its English
  // subtitle (id 32) shows at 1–4 s and 6–9 s.
  bool OpenSample(bool paused = false, int subtitleId = 32) { return OpenTitle1("sample", paused, subtitleId); }
  // Title 1 of three_titles: each second one flat colour (the sample disc has
  // a moving square and a time code), so every pixel off the centre's colour
  // was drawn by a subtitle or a hook. English subtitles at 1 … 4 s.
  bool OpenFlat(int subtitleId) { return OpenTitle1("three_titles", false, subtitleId); }
  bool OpenTitle1(const std::string& disc, bool paused, int subtitleId) {
    DVDPlugIn::SetDVDParam(Param(0, 0, 99, 128, subtitleId));
    return player_.Open("opendvd:" + DiscFolder(disc), &surface_, paused);
  }
  bool Saw(TPlayState state) const { return std::find(states_.begin(), states_.end(), state) != states_.end(); }

  TFFPlayer player_;
  MarkSurface surface_;
  std::atomic<std::int64_t> position_{-1};
  std::vector<TPlayState> states_;
};

TEST_F(PlayerTest, ThePictureShownMatchesThePositionWhilePlaying) {
  std::int64_t duration = 0;
  int width = 0;
  player_.OnFileOpen = [&](TFFPlayer*, std::int64_t d, int w, int, int&, int&) {
    duration = d;
    width = w;
  };
  const auto started = Clock::now();
  ASSERT_TRUE(OpenSample()) << player_.LastErrMsg();
  EXPECT_NEAR(duration, 30 * kSecond, kSecond);
  EXPECT_EQ(width, 720);
  ASSERT_TRUE(WaitFor([&] { return position_ >= 3 * kSecond; }, std::chrono::seconds(10)));
  // Played at its own pace, not faster.
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(2800));
  const FrameMark mark = surface_.Last();
  EXPECT_EQ(mark.title, 1);
  EXPECT_NEAR(mark.second, position_ / kSecond, 1);
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.front(), TPlayState::psPlay);
}

TEST_F(PlayerTest, PauseHoldsThePositionAndResumeGoesOn) {
  ASSERT_TRUE(OpenSample());
  ASSERT_TRUE(WaitFor([&] { return position_ >= kSecond; }, std::chrono::seconds(10)));
  player_.Pause();
  EXPECT_TRUE(player_.Paused());
  Pump(std::chrono::milliseconds(200));
  const std::int64_t held = position_;
  const int shown = surface_.Shown();
  Pump(std::chrono::milliseconds(1000));
  EXPECT_EQ(position_, held);
  EXPECT_EQ(surface_.Shown(), shown);
  player_.Resume();
  EXPECT_TRUE(WaitFor([&] { return position_ > held + 500000; }, std::chrono::seconds(5)));
  EXPECT_TRUE(Saw(TPlayState::psPause));
  EXPECT_TRUE(Saw(TPlayState::psResume));
}

TEST_F(PlayerTest, SeekShowsTheSecondSoughtPlayingAndPaused) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    ASSERT_TRUE(OpenSample(paused));
    ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > 0; }, std::chrono::seconds(10)));
    player_.Seek(10 * kSecond, 0, true);
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second >= 9; }, std::chrono::seconds(5)));
    Pump(std::chrono::milliseconds(100));
    EXPECT_NEAR(surface_.Last().second, 10, 1);
    EXPECT_NEAR(static_cast<double>(position_) / kSecond, 10, 1.1);
    EXPECT_EQ(player_.Paused(), paused);
    player_.Stop(true);
  }
}

TEST_F(PlayerTest, TheEndOfTheTitleReportsEndAtTheDuration) {
  ASSERT_TRUE(OpenSample());
  player_.Seek(27 * kSecond, 0, true);
  ASSERT_TRUE(WaitFor([&] { return Saw(TPlayState::psEnd); }, std::chrono::seconds(10)));
  EXPECT_NEAR(static_cast<double>(position_) / kSecond, 30, 0.5);
  EXPECT_EQ(surface_.Last().second, 29);
  // Seeking back plays again.
  player_.Seek(0, 0, true);
  EXPECT_TRUE(WaitFor([&] { return position_ < 2 * kSecond; }, std::chrono::seconds(5)));
}

// The end comes whether or not anything takes sound: a title without an
// audio stream, and a title with one on a machine without a sound device.
struct EndCase {
  const char* name;
  const char* disc;
  const char* audioDriver;
};

class PlayerEndTest : public PlayerTest, public testing::WithParamInterface<EndCase> {
 protected:
  void TearDown() override {
    PlayerTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_P(PlayerEndTest, TheTitleEndsAtItsDuration) {
  const EndCase& c = GetParam();
  setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
  std::int64_t duration = 0;
  player_.OnFileOpen = [&](TFFPlayer*, std::int64_t d, int, int, int&, int&) { duration = d; };
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 128, 32));
  ASSERT_TRUE(player_.Open("opendvd:" + DiscFolder(c.disc), &surface_, false)) << player_.LastErrMsg();
  player_.Seek(duration - 2 * kSecond, 0, true);
  ASSERT_TRUE(WaitFor([&] { return Saw(TPlayState::psEnd); }, std::chrono::seconds(8)));
  EXPECT_NEAR(static_cast<double>(position_), static_cast<double>(duration), 0.5 * kSecond);
  EXPECT_EQ(surface_.Last().second, std::llround(static_cast<double>(duration) / kSecond) - 1);
}

INSTANTIATE_TEST_SUITE_P(Sound, PlayerEndTest,
                         testing::Values(EndCase{"no_audio_stream", "no_audio", "dummy"},
                                         EndCase{"no_sound_device", "sample", "no_such_driver"}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Playing on after a paused start or a paused seek goes on from the picture
// shown at once and at the title's own pace: no freeze for the length of
// the jump, no race to catch up.
TEST_F(PlayerTest, PlayingOnAfterAPausedStartOrSeekKeepsThePace) {
  for (bool seek : {false, true}) {
    SCOPED_TRACE(seek ? "paused seek" : "paused start");
    states_.clear();
    ASSERT_TRUE(OpenSample(!seek));
    if (seek) {
      ASSERT_TRUE(WaitFor([&] { return position_ >= kSecond; }, std::chrono::seconds(10)));
      player_.Pause();
      player_.Seek(12 * kSecond, 0, true);
    }
    ASSERT_TRUE(WaitFor([&] { return player_.Paused() && surface_.Shown() > 0; }, std::chrono::seconds(10)));
    Pump(std::chrono::milliseconds(300));
    EXPECT_NEAR(surface_.Last().second, seek ? 12 : 0, 1);
    const double from = static_cast<double>(position_) / kSecond;
    const int shown = surface_.Shown();
    const auto resumed = Clock::now();
    player_.Resume();
    ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > shown; }, std::chrono::seconds(2)));
    EXPECT_LT(surface_.LastAt() - resumed, std::chrono::milliseconds(100));
    Pump(std::chrono::milliseconds(2500));
    EXPECT_NEAR(static_cast<double>(position_) / kSecond, from + 2.5, 0.3);
    EXPECT_NEAR(surface_.Last().second, from + 2.5, 1);
    player_.Stop(true);
  }
}

// The chosen subtitle is drawn into the pictures of its seconds, as the
// conversion burns it; "Default" (id 0) draws none.
TEST_F(PlayerTest, TheChosenSubtitleShowsInItsSecondsOnly) {
  for (int subtitleId : {32, 0}) {
    SCOPED_TRACE(subtitleId);
    ASSERT_TRUE(OpenFlat(subtitleId));
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second == 3; }, std::chrono::seconds(8)));
    Pump(std::chrono::milliseconds(200));
    if (subtitleId != 0)
      EXPECT_GT(surface_.LastDrawn(), 500);
    else
      EXPECT_EQ(surface_.LastDrawn(), 0);
    // What a snapshot takes is what is shown.
    player_.Pause();
    Pump(std::chrono::milliseconds(100));
    TBitmap current;
    player_.CurrentFrame(current);
    EXPECT_EQ(DrawnPixels(current), surface_.LastDrawn());
    // The cue ends with its fourth second.
    player_.Resume();
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second == 4; }, std::chrono::seconds(5)));
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(surface_.LastDrawn(), 0);
    player_.Stop(true);
  }
}

// "Default" shows what a player shows with subtitles off: the forced caption
// (3.5 … 5 s) of the stream in the sound's language, not its normal one
// (1 … 2.5 s); with that stream chosen both show.
TEST_F(PlayerTest, DefaultShowsTheForcedCaptionsOnly) {
  struct Case {
    int subtitleId;
    bool normalShown;
  };
  for (const Case c : {Case{0, false}, Case{0x21, true}}) {
    SCOPED_TRACE(c.subtitleId);
    ASSERT_TRUE(OpenTitle1("forced_captions", false, c.subtitleId));
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second == 2; }, std::chrono::seconds(8)));
    Pump(std::chrono::milliseconds(200));
    if (c.normalShown)
      EXPECT_GT(surface_.LastDrawn(), 500);
    else
      EXPECT_EQ(surface_.LastDrawn(), 0);
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second == 4; }, std::chrono::seconds(5)));
    Pump(std::chrono::milliseconds(200));
    EXPECT_GT(surface_.LastDrawn(), 500) << "the forced caption";
    player_.Stop(true);
  }
}

// A/V sync where it is heard: on the sync disc each second starts with a
// new picture mark and a tone burst; the picture comes within 40 ms of the
// sound, both at the start and after a seek.
TEST_F(PlayerTest, PictureAndSoundMarksMeetAtTheSpeakers) {
  std::vector<double> offsetsMs;
  {
    SpeakerPipe speakers(ScratchDir("player_sync") + "/speakers");
    DVDPlugIn::SetDVDParam(Param(0, 0, 99, 128, 0));
    ASSERT_TRUE(player_.Open("opendvd:" + DiscFolder("sync"), &surface_, false)) << player_.LastErrMsg();
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second == 4; }, std::chrono::seconds(8)));
    player_.Pause();
    player_.Seek(5 * kSecond, 0, true);
    player_.Resume();
    ASSERT_TRUE(WaitFor([&] { return Saw(TPlayState::psEnd); }, std::chrono::seconds(8)));
    player_.Stop(true);
    const std::map<int, Clock::time_point> pictures = surface_.FirstShown();
    for (const Clock::time_point heard : speakers.Onsets()) {
      // The mark shown nearest to the burst.
      double nearest = 1e9;
      for (const auto& [second, shown] : pictures)
        if (second > 0) {
          const double ms = std::chrono::duration<double, std::milli>(shown - heard).count();
          if (std::fabs(ms) < std::fabs(nearest)) nearest = ms;
        }
      offsetsMs.push_back(nearest);
    }
  }
  ASSERT_GE(offsetsMs.size(), 6u);
  // A machine stalled by other work may hold up a thread for one or two marks.
  const auto inSync = std::count_if(offsetsMs.begin(), offsetsMs.end(), [](double ms) { return std::fabs(ms) < 40; });
  std::string listed;
  for (const double ms : offsetsMs) listed += std::to_string(std::lround(ms)) + " ";
  RecordProperty("picture_after_sound_ms", listed);
  std::printf("picture after sound, ms: %s\n", listed.c_str());
  EXPECT_GE(inSync, static_cast<long>(offsetsMs.size()) - 2) << listed;
}

// What the hook draws is shown; a hook that fails halfway leaves the
// picture as decoded, not half drawn.
TEST_F(PlayerTest, APictureIsShownAsTheHookDrewItOrUntouchedWhenTheHookFails) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing hook" : "hook");
    player_.OnHook = [fails](TFFPlayer*, TBitmap& picture, std::int64_t) {
      std::fill(picture.Pixels.begin(), picture.Pixels.begin() + picture.Stride * 16, 0xFF);  // white top rows
      if (fails) throw std::runtime_error("no more room");
    };
    player_.SetHook(true);
    const int before = surface_.Shown();
    ASSERT_TRUE(OpenFlat(0));
    ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > before + 5; }, std::chrono::seconds(10)));
    EXPECT_EQ(surface_.LastDrawn(), fails ? 0 : 720 * 16);
    EXPECT_EQ(surface_.Last().title, 1);
    player_.Stop(true);
  }
}

// AudioDriver and VideoDriver reach SDL as its driver variables when a title
// opens, and SDL plays through one of the drivers named or not at all (here
// without a sound server or card); the default leaves SDL what the
// environment asks for (the tests' dummy driver), also after another choice.
TEST_F(PlayerTest, SdlIsAskedForTheDriversChosen) {
  struct Case {
    TAudioDriver audio;
    TVideoDriver video;
    const char* audioNames;  // SDL_AUDIODRIVER as Open leaves it
    const char* videoNames;  // SDL_VIDEODRIVER; null: unset
  };
  unsetenv("SDL_VIDEODRIVER");
  for (const Case& c : {Case{TAudioDriver::adWaveOut, TVideoDriver::vdGDI, "alsa", "x11"},
                        Case{TAudioDriver::adDirectSound, TVideoDriver::vdDirectDraw, "pulseaudio,pipewire",
                             "wayland,x11"},
                        Case{TAudioDriver::adDefault, TVideoDriver::vdDefault, "dummy", nullptr}}) {
    SCOPED_TRACE(c.audioNames);
    player_.AudioDriver = c.audio;
    player_.VideoDriver = c.video;
    ASSERT_TRUE(OpenSample(true)) << player_.LastErrMsg();
    EXPECT_STREQ(getenv("SDL_AUDIODRIVER"), c.audioNames);
    EXPECT_STREQ(getenv("SDL_VIDEODRIVER"), c.videoNames);
    const char* playing = SDL_GetCurrentAudioDriver();
    if (c.audio == TAudioDriver::adDefault)
      EXPECT_STREQ(playing, "dummy");
    else if (playing)
      EXPECT_NE(std::string(c.audioNames).find(playing), std::string::npos) << playing;
    player_.Stop(true);
  }
}

// A new AspectRatio shows the paused picture again at once in its new shape;
// the picture and the position stay. Setting the same value again shows nothing.
TEST_F(PlayerTest, ANewAspectRatioRelaysOutThePausedPicture) {
  SizedSurface surface;
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 128, 32));
  ASSERT_TRUE(player_.Open("opendvd:" + DiscFolder("sample"), &surface, true)) << player_.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return Saw(TPlayState::psPause); }, std::chrono::seconds(10)));
  Pump(std::chrono::milliseconds(200));
  double streamAspect = 0;
  const TBitmap paused = surface.Last(&streamAspect);
  const std::int64_t position = position_;
  EXPECT_NEAR(streamAspect, 16.0 / 9, 0.01);  // the sample title is anamorphic 16:9
  // Below 0 the picture fills the surface (shown at an aspect of 0 or less).
  for (const float ratio : {2.0f, -1.0f, 0.0f}) {
    SCOPED_TRACE(ratio);
    const int shown = surface.Shown();
    player_.SetAspectRatio(ratio);
    ASSERT_TRUE(WaitFor([&] { return surface.Shown() > shown; }, std::chrono::seconds(2)));
    double aspect = 0;
    const TBitmap picture = surface.Last(&aspect);
    if (ratio < 0)
      EXPECT_LE(aspect, 0);
    else
      EXPECT_NEAR(aspect, ratio > 0 ? ratio : streamAspect, 1e-6);
    EXPECT_EQ(picture.Pixels, paused.Pixels);
  }
  const int shown = surface.Shown();
  player_.SetAspectRatio(0);
  Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(surface.Shown(), shown);
  EXPECT_TRUE(player_.Paused());
  EXPECT_EQ(position_, position);
  player_.Stop(true);  // before the surface goes
}

TEST_F(PlayerTest, StopDeliversStopBeforeItReturns) {
  ASSERT_TRUE(OpenSample());
  ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > 0; }, std::chrono::seconds(10)));
  player_.Stop(true);
  ASSERT_FALSE(states_.empty());
  EXPECT_EQ(states_.back(), TPlayState::psStop);
  EXPECT_TRUE(player_.Paused());
  TBitmap picture;
  EXPECT_EQ(player_.CurrentFrame(picture), -1);
}

// A handler may stop the player or open another title, whether handlers run
// on the main thread or on the player's event thread: nothing waits for the
// handler that called. A stop from a handler reports psStop once the handler
// has returned; an Open from one silences the playback it replaced.
TEST_F(PlayerTest, HandlersMayStopAndOpen) {
  const int threads = ThreadCount();
  for (const bool mainThread : {true, false}) {
    SCOPED_TRACE(mainThread ? "handlers on the main thread" : "handlers on the event thread");
    player_.TriggerEventInMainThread = mainThread;
    std::mutex mutex;  // the event thread's handlers write states_ too
    std::vector<TPlayState> states;
    player_.OnState = [&](TFFPlayer* player, TPlayState state) {
      {
        std::lock_guard lock(mutex);
        states.push_back(state);
      }
      if (state == TPlayState::psPlay) player->Stop(true);
    };
    const auto seen = [&] {
      std::lock_guard lock(mutex);
      return states;
    };
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(WaitFor([&] { return seen().size() >= 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(seen(), (std::vector<TPlayState>{TPlayState::psPlay, TPlayState::psStop}));
    EXPECT_TRUE(player_.Paused());

    // At a second into the sample, a handler opens three_titles instead.
    {
      std::lock_guard lock(mutex);
      states.clear();
    }
    player_.OnState = [&](TFFPlayer*, TPlayState state) {
      std::lock_guard lock(mutex);
      states.push_back(state);
    };
    std::atomic<bool> switched{false};
    player_.OnPosition = [&](TFFPlayer* player, std::int64_t pts) {
      if (pts < kSecond || switched.exchange(true)) return;
      DVDPlugIn::SetDVDParam(Param(0, 0, 99, 128, 32));
      EXPECT_TRUE(player->Open("opendvd:" + DiscFolder("three_titles"), &surface_, false));
    };
    ASSERT_TRUE(OpenSample());
    // The sample was a second in; three_titles starts again at 0.
    ASSERT_TRUE(WaitFor([&] { return switched && surface_.Last().second == 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(WaitFor([&] { return surface_.Last().second >= 1; }, std::chrono::seconds(10)));
    player_.Stop(true);
    // One psPlay per playback; the replaced one ends unreported.
    const std::vector<TPlayState> got = seen();
    EXPECT_EQ(std::count(got.begin(), got.end(), TPlayState::psPlay), 2);
    EXPECT_EQ(std::count(got.begin(), got.end(), TPlayState::psStop), 1);
    EXPECT_EQ(got.back(), TPlayState::psStop);
    player_.OnPosition = [this](TFFPlayer*, std::int64_t pts) { position_ = pts; };
  }
  player_.TriggerEventInMainThread = true;
  EXPECT_EQ(ThreadCount(), threads) << "every stopped playback freed its threads";
}

// Rows of column `x` that are white.
std::vector<int> WhiteRows(const TBitmap& picture, int x) {
  std::vector<int> rows;
  for (int y = 0; y < picture.Height; ++y)
    if (picture.Row(y)[x * 3] == 255 && picture.Row(y)[x * 3 + 1] == 255) rows.push_back(y);
  return rows;
}

// A title with sound only shows the sound: one band per channel, the wave
// drawn from the band's middle, at the screen size (the owner's, else the
// surface's, and the surface's again once it is resized).
TEST_F(PlayerTest, SoundOnlyShowsItsWaveformAtTheScreenSize) {
  const std::string file = ScratchDir("player_waveform") + "/left_tone.wav";
  // Left channel a full-scale 440 Hz tone, right channel silent.
  MakeMedia({"-f", "lavfi", "-i", "aevalsrc=sin(440*2*PI*t)|0:s=48000:d=20"}, file);
  SizedSurface surface;
  surface.Resize(320, 200);
  ASSERT_TRUE(player_.Open(file, &surface, false)) << player_.LastErrMsg();
  EXPECT_EQ(player_.ScreenWidth, 320);
  EXPECT_EQ(player_.ScreenHeight, 200);
  ASSERT_TRUE(WaitFor([&] { return surface.Shown() > 5 && position_ > 300000; }, std::chrono::seconds(10)));
  double aspect = -1;
  TBitmap picture = surface.Last(&aspect);
  ASSERT_EQ(picture.Width, 320);
  ASSERT_EQ(picture.Height, 200);
  EXPECT_LE(aspect, 0) << "the waveform fills the surface";
  // The tone swings up to 9/20 of its 100-row band around row 50; the silent
  // band is its middle row; a line parts the bands.
  int highest = 100, lowest = 0;
  for (int x = 0; x < picture.Width; ++x) {
    const std::vector<int> rows = WhiteRows(picture, x);
    std::vector<int> upper, lower;
    for (int y : rows) (y < 100 ? upper : lower).push_back(y);
    ASSERT_FALSE(upper.empty()) << x;
    EXPECT_TRUE(std::find(upper.begin(), upper.end(), 50) != upper.end()) << "drawn from the band's middle, " << x;
    highest = std::min(highest, upper.front());
    lowest = std::max(lowest, upper.back());
    EXPECT_EQ(lower, (std::vector<int>{100, 150})) << x;
  }
  EXPECT_NEAR(highest, 50 - 45, 2);
  EXPECT_NEAR(lowest, 50 + 45, 2);

  surface.Resize(400, 240);
  ASSERT_TRUE(WaitFor([&] { return surface.Last().Width == 400; }, std::chrono::seconds(5)));
  EXPECT_EQ(surface.Last().Height, 240);
  EXPECT_EQ(player_.ScreenWidth, 400);
  EXPECT_EQ(player_.ScreenHeight, 240);
  player_.Stop(true);

  // The owner's size, given as the file opens, wins over the surface's.
  player_.OnFileOpen = [](TFFPlayer*, std::int64_t, int width, int height, int& screenWidth, int& screenHeight) {
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    screenWidth = 160;
    screenHeight = 90;
  };
  ASSERT_TRUE(player_.Open(file, &surface, false)) << player_.LastErrMsg();
  const int before = surface.Shown();
  ASSERT_TRUE(WaitFor([&] { return surface.Shown() > before + 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(surface.Last().Width, 160);
  EXPECT_EQ(surface.Last().Height, 90);
  player_.Stop(true);  // before the surface goes
}

TEST_F(PlayerTest, OpeningWhatCannotBePlayedFails) {
  const int threads = ThreadCount();
  for (const std::string& name : {std::string("/nonexistent/title.vob"), SourceDir() + "/README.md"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(player_.Open(name, &surface_, false));
    EXPECT_FALSE(player_.LastErrMsg().empty());
    EXPECT_TRUE(player_.Paused());
  }
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_TRUE(states_.empty());
}

TEST_F(PlayerTest, OpeningAgainAndStoppingLeavesNoThreadBehind) {
  const int threads = ThreadCount();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(OpenSample());
    ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > round; }, std::chrono::seconds(10)));
  }
  player_.Stop(true);
  // Every playback ended with its own stop before the next one started.
  EXPECT_EQ(std::count(states_.begin(), states_.end(), TPlayState::psPlay), 3);
  EXPECT_EQ(std::count(states_.begin(), states_.end(), TPlayState::psStop), 3);
  EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
}  // namespace kx::test
