/*
 * Starts a program with posix_spawnp, with its standard output and error joined in one pipe. It
 * applies the limits, the closed output and the timed signal that a Hardship asks for, then reads
 * the pipe to its end and reaps the child. The caller's own limits are changed only around the
 * spawn and are put back at once.
 */
#include "run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <utility>

extern char** environ;

namespace kx::test {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> vars;
  // Keyed by the text before '=', so later entries replace earlier ones: HOME=/a from the
  // environment plus an override HOME=/b leave only HOME=/b.
  auto add = [&](const std::string& entry) { vars[entry.substr(0, entry.find('='))] = entry; };
  for (char** e = environ; *e; ++e) add(*e);
  for (const auto& entry : overrides) add(entry);
  std::vector<std::string> merged;
  for (auto& [name, entry] : vars) merged.push_back(entry);
  return merged;
}

// The pointers point into `strings`, which must outlive the result; the trailing null ends the
// list for exec.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  return RunProgram(argv, environment, Hardship{});
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const Hardship& hardship) {
  ProgramResult result;
  if (argv.empty()) return result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  int deadOutput[2] = {-1, -1};
  if (hardship.outputClosed && pipe(deadOutput) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With outputClosed, standard output gets the write end of a second pipe, and the parent closes
  // both of its ends after the spawn, so the child writes to a pipe with no reader.
  posix_spawn_file_actions_adddup2(&actions, hardship.outputClosed ? deadOutput[1] : fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (hardship.outputClosed) {
    posix_spawn_file_actions_addclose(&actions, deadOutput[0]);
    posix_spawn_file_actions_addclose(&actions, deadOutput[1]);
  }

  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> cargs = CStrings(args), cenv = CStrings(env);
  // The child inherits the limits at its start; this process gets its own back at once.
  const std::pair<int, long long> limits[] = {{RLIMIT_FSIZE, hardship.fileSizeLimit},
                                              {RLIMIT_NOFILE, hardship.openFilesLimit}};
  rlimit ownLimits[std::size(limits)] = {};
  for (size_t i = 0; i < std::size(limits); ++i) {
    getrlimit(limits[i].first, &ownLimits[i]);
    if (limits[i].second < 0) continue;
    rlimit limit = ownLimits[i];
    limit.rlim_cur = static_cast<rlim_t>(limits[i].second);
    setrlimit(limits[i].first, &limit);
  }
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  for (size_t i = 0; i < std::size(limits); ++i)
    if (limits[i].second >= 0) setrlimit(limits[i].first, &ownLimits[i]);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed here, or the read below would never see end of file.
  close(fds[1]);
  if (hardship.outputClosed) {
    close(deadOutput[0]);
    close(deadOutput[1]);
  }
  if (spawned != 0) {
    close(fds[0]);
    result.output = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  bool reaped = false;
  // Polls every 2 ms until the watched path meets its condition or the child exits on its own; a
  // path that cannot be stat'ed counts as not reached yet.
  if (!hardship.interruptOnceExists.empty()) {
    const auto reached = [&hardship] {
      struct stat info {};
      if (stat(hardship.interruptOnceExists.c_str(), &info) != 0) return false;
      std::error_code error;
      if (S_ISDIR(info.st_mode)) return !std::filesystem::is_empty(hardship.interruptOnceExists, error);
      return info.st_size >= hardship.interruptAtBytes;
    };
    while (!reached() && !reaped) {
      reaped = waitpid(pid, &status, WNOHANG) == pid;
      usleep(2000);
    }
    if (!reaped) kill(pid, hardship.interruptSignal);
  }

  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  // Retries on EINTR; a child already reaped while polling is not waited for again.
  while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace kx::test
