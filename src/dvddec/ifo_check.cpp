#include "dvddec/ifo_check.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>

extern char** environ;

namespace kx::dvddec {
namespace {

constexpr int kSilenceLimitMs = 30000;
constexpr char kHelperName[] = "ifo-check";

// The helper lies beside the module that holds this code: the plug-in in
// LibAV/, or a program that has the code built in, with LibAV/ beside it.
std::string HelperPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CheckIfoFiles), &info) == 0 || !info.dli_fname) return kHelperName;
  const std::string module = info.dli_fname;
  const std::string folder = module.substr(0, module.find_last_of('/') + 1);
  const std::string beside = folder + kHelperName;
  return ::access(beside.c_str(), X_OK) == 0 ? beside : folder + "LibAV/" + kHelperName;
}

struct HelperRun {
  std::vector<std::string> lines;
  bool finished = false;  // it said "end"
  std::string death;      // how it ended otherwise
};

std::string DeathOf(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return "crashed the IFO reader (signal " + std::to_string(signal) + ", " + strsignal(signal) + ")";
  }
  return "crashed the IFO reader (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

HelperRun RunHelper(const std::string& drive, int firstSet) {
  HelperRun run;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    run.death = std::string("could not be checked: ") + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  // What a crashing library prints is no message for the user.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string helper = HelperPath();
  const std::string first = std::to_string(firstSet);
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(drive.c_str()), const_cast<char*>(first.c_str()),
                  nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    run.death = "could not be checked: " + helper + ": " + std::strerror(spawned);
    return run;
  }

  std::string text;
  bool silent = false;
  for (;;) {
    pollfd wait{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, kSilenceLimitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      silent = true;
      ::kill(pid, SIGKILL);
      break;
    }
    char buffer[512];
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  run.finished = !run.lines.empty() && run.lines.back() == "end";
  if (!run.finished)
    run.death = silent ? "made the IFO reader hang (no answer within " + std::to_string(kSilenceLimitMs / 1000) + " s)"
                       : DeathOf(status);
  return run;
}

// What the check depends on: the IFO and BUP files of a folder by name,
// size and content, or an image file by identity, size and time. Empty for
// a drive, whose disc may change at any time: it is checked every time.
std::string FilesStamp(const std::string& drive) {
  namespace fs = std::filesystem;
  struct stat info {};
  if (::stat(drive.c_str(), &info) != 0 || S_ISBLK(info.st_mode)) return {};
  if (S_ISREG(info.st_mode))
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
  std::error_code error;
  const fs::path holder(drive);
  const fs::path folder = fs::is_directory(holder / "VIDEO_TS", error) ? holder / "VIDEO_TS" : holder;
  std::map<std::string, std::size_t> files;  // sorted by name
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".IFO" && ext != ".BUP" && ext != ".ifo" && ext != ".bup") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  if (error) return {};
  std::string stamp;
  for (const auto& [name, hash] : files) stamp += name + ":" + std::to_string(hash) + ";";
  return stamp;
}

IfoCheck CheckWithHelper(const std::string& drive) {
  IfoCheck check;
  int sets = -1;  // unknown until the video manager has parsed
  for (int first = 0;;) {
    const HelperRun run = RunHelper(drive, first);
    int current = -1;  // the title set being parsed when the report ended
    for (const std::string& line : run.lines) {
      std::istringstream words(line);
      std::string verb;
      int number = -1;
      words >> verb >> number;
      if (verb == "try") current = number;
      if (verb == "ok" && number == 0) words >> sets;
      if (verb == "bad" && number == 0) check.discProblem = "The disc's title table (VIDEO_TS.IFO) cannot be read";
      if (verb == "bad" && number > 0)
        check.badSets[number] = "title set " + std::to_string(number) + " cannot be read";
      if (verb == "ok" || verb == "bad") current = -1;
    }
    if (run.finished || !check.discProblem.empty()) return check;
    if (current <= 0 || sets < 0) {
      check.discProblem = "The disc's title table (VIDEO_TS.IFO) " + run.death;
      return check;
    }
    check.badSets[current] = "title set " + std::to_string(current) + " " + run.death;
    first = current + 1;
    if (first > sets) return check;
  }
}

}  // namespace

IfoCheck CheckIfoFiles(const std::string& drive) {
  // Readers open the same disc again and again (previews, dialogs, every
  // task); the last check holds while its files are unchanged.
  static std::mutex lastMutex;
  static std::string lastKey;
  static IfoCheck last;
  const std::string stamp = FilesStamp(drive);
  const std::string key = drive + "\n" + stamp;
  if (!stamp.empty()) {
    std::lock_guard lock(lastMutex);
    if (key == lastKey) return last;
  }
  IfoCheck check = CheckWithHelper(drive);
  if (!stamp.empty()) {
    std::lock_guard lock(lastMutex);
    lastKey = key;
    last = check;
  }
  return check;
}

std::optional<std::vector<DiscTitle>> ReadCheckedDisc(const std::string& drive, DiscHandle& dvd,
                                                      std::string& problem) {
  const IfoCheck check = CheckIfoFiles(drive);
  if (!check.discProblem.empty()) {
    problem = check.discProblem;
    return std::nullopt;
  }
  dvd = OpenDisc(drive);
  std::optional<std::vector<DiscTitle>> titles;
  if (dvd) titles = ReadDiscTitles(dvd.get(), check.badSets);
  if (!titles) problem = "The disc cannot be read as a DVD";
  return titles;
}

}  // namespace kx::dvddec
