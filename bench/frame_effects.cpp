// The cost of a title's frame effects: colour adjustments, one text and one
// picture watermark applied to a 720x576 frame (the median µs of the thread's
// CPU time per frame, each part alone and all together; on the BGR picture and on the
// planar 4:2:0 one, whose overlays are made ready before the timing), then a DVD title
// converted without the hook, with a picture hook that changes nothing and
// with the picture hook applying the effects.
//   bench_frame_effects [disc folder] [rounds]   (default: the build's discs/bench40, 2)
// The conversions alternate in one process, each round starting with the
// next kind; medians of their wall times are printed with the CPU time, and
// for the hooked ones the extra time per frame and the ratio to the
// conversion without the hook, each the median over the rounds of what the
// round's pair gave (a pair meets the same machine load), beside the ratio
// their CPU time would give if it kept every core busy (no scheduling does
// better).
extern "C" {
#include <libavutil/log.h>
}

#include <sys/resource.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "dvd/dvd_plug_in.h"
#include "edit/frame_effects.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/component/engine_callbacks.h"
#include "engine/component/picture_hook.h"
#include "engine/component/run_control.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

kx::TWmRec TextItem() {
  kx::TWmRec item;
  item.Kind = kx::kWmText;
  item.Text = "Kestrix sample watermark";
  item.Font = {"DejaVu Sans", 26, kx::TFontStyle::Bold, 0x2040FF};
  item.TextLeft = 60;
  item.TextTop = 420;
  item.TextWidth = 440;
  item.TextHeight = 48;
  item.TextAlpha = 180;
  item.EndSec = 1000;
  return item;
}

kx::TWmRec PictureItem(const std::string& file) {
  kx::TWmRec item;
  item.Kind = kx::kWmImage;
  item.ImageFile = file;
  item.ImageLeft = 520;
  item.ImageTop = 30;
  item.ImageWidth = 160;
  item.ImageHeight = 120;
  item.ImageAlpha = 200;
  item.EndSec = 1000;
  return item;
}

kx::TlvFilesRecord Record(bool colors, bool text, const std::string& picture) {
  kx::TlvFilesRecord rec;
  if (colors) {
    rec.Brightness = 300;
    rec.Contrast = 20;
    rec.Saturation = 320;
    rec.Exposure = 40;
  }
  if (text) rec.WaterMarks.push_back(TextItem());
  if (!picture.empty()) rec.WaterMarks.push_back(PictureItem(picture));
  return rec;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The calling thread's CPU time in µs: what a shared machine's other work
// does not add to.
double ThreadMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double MicrosPerFrame(const kx::TFrameEffects& effects, int frames) {
  kx::TBitmap frame;
  frame.Resize(720, 576);
  std::mt19937 random(3);
  for (auto& byte : frame.Pixels) byte = static_cast<std::uint8_t>(random());
  const kx::TBitmap original = frame;
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    std::copy(original.Pixels.begin(), original.Pixels.end(), frame.Pixels.begin());
    const double start = ThreadMicros();
    effects.Apply(frame, 5000000);
    times.push_back(ThreadMicros() - start);
  }
  return Median(times);
}

// A 4:2:0 picture with noisy luma and chroma that changes smoothly, as in a
// film's frame (noise in chroma would meet every chroma pair at once).
struct PlanarFrame {
  std::vector<std::uint8_t> planes[3];
  kx::TPlanarPicture picture;

  PlanarFrame() {
    std::mt19937 random(3);
    planes[0].resize(720 * 576);
    for (auto& level : planes[0]) level = static_cast<std::uint8_t>(16 + random() % 220);
    for (int p = 1; p < 3; ++p) {
      planes[p].resize(360 * 288);
      for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 360; ++x) planes[p][y * 360 + x] = static_cast<std::uint8_t>(64 + (p == 1 ? x / 3 : y / 3));
    }
    picture.Width = 720;
    picture.Height = 576;
    picture.ChromaShiftX = picture.ChromaShiftY = 1;
    for (int p = 0; p < 3; ++p) {
      picture.Planes[p] = planes[p].data();
      picture.Strides[p] = p == 0 ? 720 : 360;
    }
  }
};

double PlanarMicrosPerFrame(kx::TFrameEffects&& effects, int frames) {
  PlanarFrame frame;
  const PlanarFrame original;
  effects.Apply(frame.picture, 5000000);  // readies the overlays
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    for (int p = 0; p < 3; ++p) std::copy(original.planes[p].begin(), original.planes[p].end(), frame.planes[p].begin());
    const double start = ThreadMicros();
    effects.Apply(frame.picture, 5000000);
    times.push_back(ThreadMicros() - start);
  }
  return Median(times);
}

// Counts the pictures the run offers to the effects.
class CountingHook : public kx::TPictureHook {
 public:
  CountingHook(kx::TFrameEffects& effects, int& frames) : effects_(effects), frames_(frames) {}
  bool Changes(std::int64_t ptsUs) const override {
    ++frames_;
    return effects_.Changes(ptsUs);
  }
  void Apply(kx::TPlanarPicture& picture, std::int64_t ptsUs) override { effects_.Apply(picture, ptsUs); }
  void ApplyBgr(kx::TBitmap& picture, std::int64_t ptsUs) override { effects_.ApplyBgr(picture, ptsUs); }

 private:
  kx::TFrameEffects& effects_;
  int& frames_;
};

enum class Hook { None, Empty, Effects };

// User and system time of the whole process so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One conversion of title 1 to MPEG-4 at the source size; wall seconds, or -1.
double Convert(const std::string& disc, const std::string& output, Hook hook, const kx::TlvFilesRecord& effectsRecord,
               int& frames) {
  kx::DVDPlugIn::SetDVDParam(TDVDParam{0, 0, 99, 0x80, 0, 2, 0});
  kx::TCustomFFmpeg engine;
  kx::TEngineCallbacks callbacks;
  frames = 0;
  kx::TFrameEffects effects(hook == Hook::Effects ? effectsRecord : kx::TlvFilesRecord{}, 0);
  CountingHook counting(effects, frames);
  if (hook != Hook::None) {
    engine.SetCustomHookEnabled(true);
    callbacks.pictureHook = [&] { return &counting; };
  }
  const auto start = Clock::now();
  try {
    if (!engine.OpenInput("opendvd:" + disc)) throw std::runtime_error(engine.LastError());
    for (const auto& [name, value] : {std::pair{"vcodec", "mpeg4"}, {"b", "3000k"}, {"acodec", "aac"}})
      engine.SetOption(name, value);
    if (engine.CreateOutput(output, false) < 0) throw std::runtime_error(engine.LastError());
    kx::TRunControl control;
    const bool finished = engine.Transcode(control, callbacks);
    engine.Release();
    if (!finished) return -1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "conversion failed: %s\n", error.what());
    engine.Release();
    return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // text rendering needs the font database
  av_log_set_level(AV_LOG_ERROR);
  const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
  const std::string disc = argc > 1 ? argv[1] : (exeDir / "discs" / "bench40").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  if (!fs::is_directory(fs::path(disc) / "VIDEO_TS")) {
    std::fprintf(stderr, "%s holds no VIDEO_TS (make it with tests/fixtures/make_discs.py)\n", disc.c_str());
    return 1;
  }
  if (!kx::DVDPlugIn::LoadDVDLib(kx::DVDPlugIn::ProgramLibAVFolder())) return 2;
  const fs::path outDir = fs::temp_directory_path() / ("kx_bench_effects_" + std::to_string(getpid()));
  fs::create_directories(outDir);
  const std::string picture = (outDir / "logo.png").string();
  QImage logo(200, 150, QImage::Format_ARGB32);
  logo.fill(QColor(200, 30, 30, 160));
  logo.save(QString::fromStdString(picture));

  constexpr int kFrames = 500;
  const kx::TlvFilesRecord all = Record(true, true, picture);
  std::printf("per 720x576 BGR frame: colours %.0f us, text %.0f us, picture %.0f us, all %.0f us\n",
              MicrosPerFrame(kx::TFrameEffects(Record(true, false, ""), 0), kFrames),
              MicrosPerFrame(kx::TFrameEffects(Record(false, true, ""), 0), kFrames),
              MicrosPerFrame(kx::TFrameEffects(Record(false, false, picture), 0), kFrames),
              MicrosPerFrame(kx::TFrameEffects(all, 0), kFrames));
  std::printf("per 720x576 4:2:0 frame: colours %.0f us, text %.0f us, picture %.0f us, all %.0f us\n",
              PlanarMicrosPerFrame(kx::TFrameEffects(Record(true, false, ""), 0), kFrames),
              PlanarMicrosPerFrame(kx::TFrameEffects(Record(false, true, ""), 0), kFrames),
              PlanarMicrosPerFrame(kx::TFrameEffects(Record(false, false, picture), 0), kFrames),
              PlanarMicrosPerFrame(kx::TFrameEffects(all, 0), kFrames));

  const char* names[] = {"no hook", "hook, no effects", "hook with effects"};
  std::vector<double> times[3], cpu[3];
  int frames = 0;
  for (int round = 0; round < rounds; ++round)
    for (int turn = 0; turn < 3; ++turn) {
      const Hook hook = static_cast<Hook>((round + turn) % 3);  // each kind takes each place in turn
      const fs::path output = outDir / "out.mp4";
      fs::remove(output);  // the engine never writes over a file
      const double cpuAtStart = CpuSeconds();
      const double seconds = Convert(disc, output.string(), hook, all, frames);
      if (seconds < 0) {
        fs::remove_all(outDir);
        return 1;
      }
      times[static_cast<int>(hook)].push_back(seconds);
      cpu[static_cast<int>(hook)].push_back(CpuSeconds() - cpuAtStart);
    }
  fs::remove_all(outDir);
  const double plain = Median(times[0]);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("frames hooked: %d, %u cores\n", frames, cores);
  for (int i = 0; i < 3; ++i) {
    std::vector<double> extras, ratios;
    for (int round = 0; round < rounds; ++round) {
      extras.push_back(times[i][round] - times[0][round]);
      ratios.push_back(times[i][round] / times[0][round]);
    }
    std::printf("%-18s %6.2f s  %+7.0f us per frame, CPU %5.2f s", names[i], Median(times[i]),
                frames > 0 ? Median(extras) * 1e6 / frames : 0.0, Median(cpu[i]));
    if (i > 0)
      std::printf(", ratio %.3f, by CPU time at best %.3f", Median(ratios), std::max(1.0, Median(cpu[i]) / cores / plain));
    std::printf("\n");
  }
  return 0;
}
