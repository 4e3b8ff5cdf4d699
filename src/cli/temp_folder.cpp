#include "cli/temp_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kx::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "kestrix-cli-";
// A folder is made and locked under this name first, so a folder under the
// name the sweep looks for is locked from its first moment while its run lives.
constexpr char kUnlockedPrefix[] = ".kestrix-cli-";
// The lock is on a file of its own: the settings store locks the folder of
// the settings copy kept in the folder while it writes.
constexpr char kLockFile[] = "/run.lock";

fs::path TemporaryDirectory() {
  std::error_code error;
  const fs::path dir = fs::temp_directory_path(error);
  if (!error) return dir;
  const char* tmpdir = std::getenv("TMPDIR");
  throw std::runtime_error(std::string("The temporary folder ") + (tmpdir ? tmpdir : "") +
                           " (TMPDIR) is not a folder: set TMPDIR to a folder that exists, or unset it.");
}

// A folder of a run that died: ours to remove when its lock is free.
void RemoveIfDead(const fs::path& folder) {
  const int fd = ::open((folder.string() + kLockFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  const bool dead = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (dead) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  ::close(fd);
}

void RemoveDeadFolders(const fs::path& dir) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with(kPrefix)) RemoveIfDead(it->path());
}

}  // namespace

TempFolder::TempFolder() {
  const fs::path dir = TemporaryDirectory();
  RemoveDeadFolders(dir);
  std::string made = (dir / (std::string(kUnlockedPrefix) + "XXXXXX")).string();
  if (!mkdtemp(made.data()))
    throw std::runtime_error("Cannot create a temporary folder in " + dir.string() + ": " + std::strerror(errno));
  path_ = made;
  lockFd_ = ::open((path_ + kLockFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return;  // stays hidden from the sweep
  const std::string named = (dir / (kPrefix + made.substr(made.size() - 6))).string();
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0) path_ = named;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace kx::cli
