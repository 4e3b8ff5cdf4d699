#include "conversion/open_files_left.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kx {
namespace {

// Descriptors a running task opens besides its input: its output, the
// output's lock, the settings it reads, the libraries' own.
constexpr int kRunFiles = 8;

bool OutOfFiles(int error) { return error == EMFILE || error == ENFILE; }

}  // namespace

std::string OpenFilesProblem(const std::string& settingsIni) {
  std::vector<int> held;
  int error = 0;
  for (int i = 0; i < kRunFiles && error == 0; ++i) {
    const int fd = ::open(settingsIni.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
      held.push_back(fd);
    else
      error = errno;
  }
  for (const int fd : held) ::close(fd);
  if (!OutOfFiles(error)) return {};
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return std::string("too many files are open (") + std::strerror(error) + "; the limit is " +
         std::to_string(limit.rlim_cur) +
         " files, ulimit -n): convert fewer titles in one run or raise the limit";
}

}  // namespace kx
