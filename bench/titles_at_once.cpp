// Titles side by side: the twelve 2-second titles of a test disc converted
// with the AVI profile through the window's own conversion start, one title
// at a time and two at once, alternating over several rounds in one process.
// The time runs from the encoder's start to its run end (the set-up, which
// only reads the disc, is left out).
//   bench_titles_at_once [disc folder] [rounds]   (default: the build's discs/twelve_titles, 5)
// Prints the median of each with the cores it kept busy (CPU time ÷ wall
// time: running titles side by side can only fill the cores one title
// leaves idle) and, last, the throughput of two at once ÷ one at a time.
extern "C" {
#include <libavutil/log.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/disc_opening.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "conversion/conversion_start.h"
#include "dvd/dvd_plug_in.h"
#include "engine/component/ff_encoder.h"
#include "engine/component/main_thread_queue.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_files.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAviProfile = 104;

class QuietMessages : public kx::MessageBoxes {
 public:
  void Show(const std::string&, const std::string& text, kx::MessageIcon) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
};

// User and system time of the whole process so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct RunTimes {
  double wall = -1;  // -1: the run failed
  double cpu = 0;
};

// Every title converted `atOnce` at a time.
RunTimes ConvertAll(const std::string& disc, const kx::ProfileIniFiles& ini, const fs::path& out, int atOnce) {
  fs::remove_all(out);
  fs::create_directories(out);
  kx::WriteString(ini.settings, kx::kSettingsSection, "OutPutDir", out.string());
  kx::StoreParallelTitles(ini.settings, atOnce);
  QuietMessages messages;
  const std::vector<kx::DiscTitle> titles = kx::ReadDiscTitles(disc, messages);
  std::vector<kx::TlvFilesRecord> records;
  records.reserve(titles.size());
  std::vector<kx::TitleRowRef> rows;
  for (const kx::DiscTitle& title : titles) {
    records.push_back(kx::NewTitleJob(title.TitleIndex, title.Info));
    rows.push_back({"DVD Title " + std::to_string(title.TitleIndex + 1), true, &records.back()});
  }
  kx::TFFEncoder encoder;
  const kx::StartedConversion started = kx::StartConversion(rows, disc, ini, encoder, messages);
  if (!started.Ready) return {};
  bool ended = false, allFinished = true;
  encoder.SetOnTerminate([&](kx::TFFEncoder*, const kx::TTerminateInfo& info) {
    kx::MainThreadQueue::Instance().Call([&, info] {
      if (info.TaskIndex < 0) ended = true;
      else allFinished = allFinished && info.Finished;
    });
  });
  const auto start = std::chrono::steady_clock::now();
  const double cpuAtStart = CpuSeconds();
  encoder.StartTask(started.TitlesAtOnce);
  kx::MainThreadQueue::Instance().WaitDraining([&] { return ended; });
  RunTimes times{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 CpuSeconds() - cpuAtStart};
  encoder.ClearTasks();
  return allFinished && started.TaskRows.size() == titles.size() ? times : RunTimes{};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
  const std::string disc = argc > 1 ? argv[1] : (exeDir / "discs" / "twelve_titles").string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!fs::is_directory(fs::path(disc) / "VIDEO_TS")) {
    std::fprintf(stderr, "%s holds no VIDEO_TS (make it with tests/fixtures/make_discs.py)\n", disc.c_str());
    return 1;
  }
  if (!kx::DVDPlugIn::LoadDVDLib(kx::DVDPlugIn::ProgramLibAVFolder())) return 2;
  if (kx::MaxParallelTitles() < 2) {
    std::fprintf(stderr, "one core only: nothing to compare\n");
    return 1;
  }
  const fs::path scratch = fs::temp_directory_path() / ("kx_bench_at_once_" + std::to_string(getpid()));
  const kx::ProfileIniFiles ini{(scratch / "config" / kx::kFormatIniFile).string(),
                                (scratch / "config" / kx::kSettingsIniFile).string()};
  kx::InstallProfileFiles(ini.format, ini.settings);
  kx::StoreCurrentProfile(ini.settings, kx::ProfileName(kAviProfile), kAviProfile);

  std::vector<double> times[2], busyCores[2];
  for (int round = 0; round < rounds; ++round)
    for (int atOnce : {1, 2}) {
      const RunTimes run = ConvertAll(disc, ini, scratch / "out", atOnce);
      if (run.wall < 0) {
        std::fprintf(stderr, "the conversion of %s failed\n", disc.c_str());
        fs::remove_all(scratch);
        return 1;
      }
      times[atOnce - 1].push_back(run.wall);
      busyCores[atOnce - 1].push_back(run.cpu / run.wall);
    }
  fs::remove_all(scratch);
  const double one = Median(times[0]), two = Median(times[1]);
  std::printf("one title at a time: %6.2f s, %.2f of %d cores busy\n", one, Median(busyCores[0]), kx::MaxParallelTitles());
  std::printf("two titles at once:  %6.2f s, %.2f of %d cores busy\n", two, Median(busyCores[1]), kx::MaxParallelTitles());
  std::printf("throughput ratio %.3f\n", one / two);
  return 0;
}
