// Opening an input: the program kept, the decoders forced by codec names and
// by the pgmyuv format, the stream-information pass under the codec lock, and
// what the input leaves in the log.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/support/codec_lock.h"
#include "engine/component/ff_encoder.h"
#include "support/av_log_capture.h"
#include "support/make_media.h"
#include "support/tones.h"
#include "transcode_helpers.h"

namespace kx::test {
namespace {

using namespace std::chrono_literals;

class TranscodeInputTest : public testing::Test {
 protected:
  void SetUp() override {
    LoadPlugIn();
    dir_ = ScratchDir(std::string("transcode_input_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Out(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// A transport stream with two programs, each a picture and a tone of its own.
std::string TwoProgramStream(const std::string& path) {
  MakeMedia({"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25", "-f", "lavfi", "-i", "sine=f=440:r=48000",
             "-f", "lavfi", "-i", "color=c=blue:s=64x48:r=25", "-f", "lavfi", "-i", "sine=f=880:r=48000", "-t", "1",
             "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-program", "program_num=1:st=0:st=1", "-program",
             "program_num=2:st=2:st=3", "-c:v", "mpeg2video", "-c:a", "mp2"},
            path);
  return path;
}

TEST_F(TranscodeInputTest, ProgramIdKeepsThatProgramsStreamsOnly) {
  const std::string input = TwoProgramStream(Out("two.ts"));
  for (const int program : {1, 2}) {
    SCOPED_TRACE(program);
    TCustomFFmpeg engine;
    engine.SetOption("programid", std::to_string(program));
    ASSERT_TRUE(engine.OpenInput(input)) << engine.LastError();
    const std::string output = Out("program" + std::to_string(program) + ".mp4");
    engine.SetOption("acodec", "aac");
    ASSERT_GT(engine.CreateOutput(output, false), 0) << engine.LastError();
    ASSERT_TRUE(RunToEnd(engine));
    const DecodedMedia media = DecodeFile(output, 10);
    ASSERT_GT(media.sampleRate, 0);
    EXPECT_EQ(ToneOf(media), program == 1 ? 440 : 880);
  }
  TCustomFFmpeg engine;
  engine.SetOption("programid", "7");
  EXPECT_FALSE(engine.OpenInput(input));
  EXPECT_EQ(engine.LastError(), "Specified program id not found");
  // The number was for that input only.
  EXPECT_TRUE(engine.OpenInput(input)) << engine.LastError();
}

struct DecoderCase {
  const char* option;
  const char* value;
  const char* error;  // empty: the input opens
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.option << "=" << c.value; }

class ForcedDecoderTest : public TranscodeInputTest, public testing::WithParamInterface<DecoderCase> {};

TEST_P(ForcedDecoderTest, AddTaskTakesTheCodecNamesAsDecoders) {
  const DecoderCase& c = GetParam();
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadAVLib(BuildDir() + "/LibAV")) << encoder.LastErrMsg();
  TInputOptions options;
  options.ExtOptions = std::string(c.option) + "=" + c.value;
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  const int task = encoder.AddTask("opendvd:" + DiscFolder("twelve_titles"), &options);
  if (*c.error == '\0') {
    EXPECT_EQ(task, 0) << encoder.LastErrMsg();
  } else {
    EXPECT_EQ(task, -1);
    EXPECT_EQ(encoder.LastErrMsg(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ForcedDecoderTest,
    testing::Values(DecoderCase{"vcodec", "nosuchdecoder", "Unknown decoder 'nosuchdecoder'"},
                    // An encoder only: there is no decoder of that name.
                    DecoderCase{"vcodec", "libx264", "Unknown decoder 'libx264'"},
                    DecoderCase{"acodec", "mpeg2video", "Invalid decoder type 'mpeg2video'"},
                    DecoderCase{"vcodec", "mpeg2video", ""}, DecoderCase{"acodec", "ac3", ""}));

// The forced decoder is the one that decodes: an H.264 decoder finds no
// picture in the title's MPEG-2 video.
TEST_F(TranscodeInputTest, TheForcedDecoderIsTheOneUsed) {
  const auto picturesWith = [&](const char* decoder) {
    TitleJob job;
    job.disc = "twelve_titles";
    job.inputOptions = {{"vcodec", decoder}};
    job.outputOptions = {{"vcodec", "mpeg4"}};
    const std::string output = Out(std::string(decoder) + ".mp4");
    TCustomFFmpeg engine;
    SetUpJob(engine, job, output);
    TRunControl control;
    try {
      engine.Transcode(control, {});
    } catch (const FFmpegException&) {
      // no picture to encode: no output either
    }
    engine.Release();
    try {
      return DecodeFile(output, 10).frames.size();
    } catch (const std::runtime_error&) {
      return size_t{0};
    }
  };
  EXPECT_EQ(picturesWith("mpeg2video"), 50u);
  EXPECT_EQ(picturesWith("h264"), 0u);
}

// A pgmyuv picture is a grey-level PGM file whose lower third holds the
// chroma planes: read as PGM it is a 64x72 grey picture, with the pgmyuv
// decoder a 64x48 colour one.
TEST_F(TranscodeInputTest, PgmyuvFormatDecodesTheChromaPlanes) {
  const std::string picture = Out("picture.pgm");
  MakeMedia({"-f", "lavfi", "-i", "color=c=0x2060C0:s=64x48", "-frames:v", "1", "-c:v", "pgmyuv", "-f", "image2"},
            picture);
  for (const bool pgmyuv : {false, true}) {
    SCOPED_TRACE(pgmyuv);
    TCustomFFmpeg engine;
    if (pgmyuv) engine.SetOption("f", "pgmyuv");
    ASSERT_TRUE(engine.OpenInput(picture)) << engine.LastError();
    const std::string output = Out(pgmyuv ? "yuv.mp4" : "grey.mp4");
    engine.SetOption("vcodec", "mpeg4");
    ASSERT_GT(engine.CreateOutput(output, false), 0) << engine.LastError();
    ASSERT_TRUE(RunToEnd(engine));
    const ProbedFile probed = Probe(output);
    ASSERT_EQ(probed.video.size(), 1u);
    EXPECT_EQ(probed.video[0].width, 64);
    EXPECT_EQ(probed.video[0].height, pgmyuv ? 48 : 72);
  }
}

// Another engine (or the player) opening a codec holds the codec lock: the
// stream-information pass, which opens decoders, waits for it.
TEST_F(TranscodeInputTest, StreamInformationIsReadUnderTheCodecLock) {
  std::atomic<bool> released{false};
  std::atomic<bool> held{false};
  std::thread holder([&] {
    std::lock_guard lock(CodecLock());
    held = true;
    std::this_thread::sleep_for(300ms);
    released = true;
  });
  while (!held) std::this_thread::yield();
  TCustomFFmpeg engine;
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  const bool opened = engine.OpenInput("opendvd:" + DiscFolder("twelve_titles"));
  EXPECT_TRUE(released) << "the input was read while the lock was held";
  holder.join();
  EXPECT_TRUE(opened) << engine.LastError();
}

TEST_F(TranscodeInputTest, OpeningDescribesTheInputAndNotesAnUnevenFrameRate) {
  // Half a second at 25 frames/s, then every other frame: 18.9 frames/s on average.
  const std::string uneven = Out("uneven.mp4");
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "2", "-vf",
             "select='lt(n\\,25)+not(mod(n\\,2))'", "-vsync", "vfr", "-c:v", "mpeg4"},
            uneven);
  const std::string note = "Seems stream 0 codec frame rate differs from container frame rate: ";
  {
    AvLogCapture log;
    TCustomFFmpeg engine;
    ASSERT_TRUE(engine.OpenInput(uneven)) << engine.LastError();
    EXPECT_TRUE(log.Contains(note + "18.88 (925/49) -> 25.00 (25/1)"));
    EXPECT_TRUE(log.Contains("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '" + uneven + "'"));
  }
  AvLogCapture log;
  TCustomFFmpeg engine;
  DVDPlugIn::SetDVDParam(Param(0, 0, 99, 0x80, 0));
  const std::string title = "opendvd:" + DiscFolder("twelve_titles");
  ASSERT_TRUE(engine.OpenInput(title)) << engine.LastError();
  EXPECT_TRUE(log.Contains("Input #0, mpeg, from '" + title + "'"));
  EXPECT_FALSE(log.Contains(note));
  // A negative verbosity leaves the description out.
  AvLogCapture quiet;
  engine.SetOption("v", "-1");
  DVDPlugIn::SetDVDParam(Param(1, 0, 99, 0x80, 0));
  ASSERT_TRUE(engine.OpenInput(title)) << engine.LastError();
  EXPECT_FALSE(quiet.Contains("Input #1"));
}

}  // namespace
}  // namespace kx::test
