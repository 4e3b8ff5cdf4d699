// The player on small files made at test time: raw video that needs its size
// given, still pictures, pictures that cannot become bitmaps, and the
// decoder leaving pictures out while the display falls behind.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player/ff_player.h"
#include "support/av_log_capture.h"
#include "support/make_media.h"
#include "support/player_watch.h"
#include "support/test_env.h"

namespace kx::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class PlayerFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(player_.LoadAVLib(BuildDir() + "/LibAV"));
    player_.OnFileOpen = [this](TFFPlayer*, std::int64_t duration, int width, int height, int&, int&) {
      duration_ = duration;
      width_ = width;
      height_ = height;
    };
    player_.OnPosition = [this](TFFPlayer*, std::int64_t) { ++positions_; };
    player_.OnState = [this](TFFPlayer*, TPlayState state) { states_.push_back(state); };
    folder_ = ScratchDir("player_files");
  }
  void TearDown() override { player_.Stop(true); }

  TFFPlayer player_;
  SizedSurface surface_;
  std::string folder_;
  std::int64_t duration_ = -2;
  int width_ = 0;
  int height_ = 0;
  std::atomic<int> positions_{0};
  std::vector<TPlayState> states_;
};

// Raw pictures carry no size: without FrameWidth and FrameHeight the file
// cannot be opened, with them it plays at that size.
TEST_F(PlayerFilesTest, RawVideoPlaysAtTheFrameSizeGiven) {
  const std::string file = folder_ + "/pictures.yuv";
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=1", "-f", "rawvideo", "-pix_fmt", "yuv420p"}, file);
  EXPECT_FALSE(player_.Open(file, &surface_, false));
  EXPECT_FALSE(player_.LastErrMsg().empty());

  player_.FrameWidth = 64;
  player_.FrameHeight = 48;
  ASSERT_TRUE(player_.Open(file, &surface_, false)) << player_.LastErrMsg();
  EXPECT_EQ(width_, 64);
  EXPECT_EQ(height_, 48);
  ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > 0; }, seconds(5)));
  EXPECT_EQ(surface_.Last().Width, 64);
  EXPECT_EQ(surface_.Last().Height, 48);
}

// A picture file, or a numbered sequence of them, is shown with a duration
// of 0 and no position or end reports.
TEST_F(PlayerFilesTest, StillPicturesReportNoDurationAndNoPosition) {
  const std::string still = folder_ + "/still.png";
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "1"}, still);
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=0.4"}, folder_ + "/sequence%03d.png");
  for (const std::string& name : {still, folder_ + "/sequence%03d.png"}) {
    SCOPED_TRACE(name);
    positions_ = 0;
    states_.clear();
    const int shown = surface_.Shown();
    ASSERT_TRUE(player_.Open(name, &surface_, false)) << player_.LastErrMsg();
    EXPECT_EQ(duration_, 0);
    ASSERT_TRUE(WaitFor([&] { return surface_.Shown() > shown; }, seconds(5)));
    Pump(milliseconds(800));  // past the sequence's last picture
    EXPECT_EQ(positions_, 0);
    EXPECT_EQ(std::count(states_.begin(), states_.end(), TPlayState::psEnd), 0);
    EXPECT_EQ(surface_.Last().Width, 64);
    player_.Stop(true);
  }
}

// Pictures in a format the scaler cannot read (4:1:1 packed, from a raw
// video stream) cannot become bitmaps: that is logged once at error level,
// nothing is shown, and the playback runs on.
TEST_F(PlayerFilesTest, PicturesThatCannotBecomeBitmapsAreLoggedOnce) {
  const std::string raw = folder_ + "/zeros.raw";
  std::ofstream(raw, std::ios::binary) << std::string(64 * 48 * 3 / 2 * 10, '\0');
  const std::string file = folder_ + "/uyyvyy411.nut";
  MakeMedia({"-f", "rawvideo", "-pixel_format", "uyyvyy411", "-video_size", "64x48", "-framerate", "25", "-i", raw,
             "-c", "copy"},
            file);
  const std::string text = "Cannot initialize the toRGB conversion context";
  AvLogCapture log;
  ASSERT_TRUE(player_.Open(file, &surface_, false)) << player_.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return log.Has(AV_LOG_ERROR, text); }, seconds(5)));
  Pump(milliseconds(600));
  const std::vector<LogLine> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) { return line.text == text; }), 1);
  EXPECT_EQ(surface_.Shown(), 0);
  EXPECT_FALSE(player_.Paused());
}

// While the display falls behind (here a hook slower than the pictures come)
// the decoder leaves pictures out before the hook sees them: the hooked
// times jump. On time, every picture reaches the hook.
TEST_F(PlayerFilesTest, ThePicturesLeftOutWhenBehindAreNotHooked) {
  // Pictures far apart, so that a busy machine does not make the display
  // late when it is on time.
  const std::string file = folder_ + "/five_per_second.mkv";
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5:d=20", "-c:v", "mpeg4"}, file);
  constexpr std::int64_t kFrameUs = 200000;
  struct Case {
    const char* name;
    milliseconds hookTime;
    bool leavesOut;
  };
  for (const Case c : {Case{"on time", milliseconds(0), false}, Case{"slow hook", milliseconds(300), true}}) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::vector<std::int64_t> hooked;
    player_.OnHook = [&](TFFPlayer*, TBitmap&, std::int64_t pts) {
      std::this_thread::sleep_for(c.hookTime);
      std::lock_guard lock(mutex);
      hooked.push_back(pts);
    };
    player_.SetHook(true);
    ASSERT_TRUE(player_.Open(file, &surface_, false)) << player_.LastErrMsg();
    Pump(milliseconds(4000));
    player_.Stop(true);
    std::int64_t largestStep = 0;
    for (std::size_t i = 1; i < hooked.size(); ++i) largestStep = std::max(largestStep, hooked[i] - hooked[i - 1]);
    ASSERT_GT(hooked.size(), 10u);
    if (c.leavesOut)
      EXPECT_GE(largestStep, 2 * kFrameUs);
    else
      EXPECT_EQ(largestStep, kFrameUs);
  }
}

}  // namespace
}  // namespace kx::test
