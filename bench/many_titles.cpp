// Peak memory of a run of many titles: kestrix-cli converts every title of a
// disc with 99 short titles, and then only its first title, each in a child
// process of its own; the peak resident memory is taken from wait4. Every
// queued title costs memory from the run's set-up on, so the difference
// shows what a long queue holds.
//   bench_many_titles [disc]   (default: the build's discs/ninety_nine_titles.iso)
// Prints both peaks and, last, their ratio (all titles ÷ one title).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// One conversion by kestrix-cli with a settings folder and home of its own.
Measure RunCli(const fs::path& cli, const std::string& disc, const fs::path& scratch, bool allTitles) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::vector<std::string> args = {cli.string(), "convert", disc, "--out", (scratch / "out").string()};
  if (!allTitles) args.insert(args.end(), {"--title", "1"});
  std::vector<std::string> env = {"KESTRIX_CONFIG_DIR=" + (scratch / "config").string(), "HOME=" + scratch.string(),
                                  "TMPDIR=" + scratch.string()};
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Measure m;
  if (spawned != 0) return m;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
  const std::string disc = argc > 1 ? argv[1] : (exeDir / "discs" / "ninety_nine_titles.iso").string();
  if (!fs::exists(disc)) {
    std::fprintf(stderr, "%s does not exist (make it with tests/fixtures/make_discs.py)\n", disc.c_str());
    return 1;
  }
  const fs::path scratch = fs::temp_directory_path() / ("kx_bench_titles_" + std::to_string(getpid()));
  const Measure all = RunCli(exeDir / "kestrix-cli", disc, scratch, true);
  const Measure one = RunCli(exeDir / "kestrix-cli", disc, scratch, false);
  fs::remove_all(scratch);
  if (!all.ok || !one.ok) {
    std::fprintf(stderr, "kestrix-cli failed on %s\n", disc.c_str());
    return 1;
  }
  std::printf("every title: %6.1f s, peak memory %.0f MB\n", all.seconds, all.peakKb / 1024.0);
  std::printf("first title: %6.1f s, peak memory %.0f MB\n", one.seconds, one.peakKb / 1024.0);
  std::printf("ratio %.3f\n", static_cast<double>(all.peakKb) / one.peakKb);
  return 0;
}
