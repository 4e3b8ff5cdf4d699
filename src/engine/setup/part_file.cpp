/*
 * Reserves output names on the local file system by creating "<name>.part" exclusively and holding
 * an flock on it, then renames that file to a final name without ever replacing an existing one.
 * Reserve walks a namer's candidates until a create succeeds and neither the final name nor any
 * companion is taken. The Finish functions walk candidates again through RenameToFirstFree and
 * then drop the lock. name_ and lockFd_ are the shared state: Reserved is true from a successful
 * Reserve until Finish, FinishStopped, FinishAs, Discard or destruction. PartFileInUse and
 * RemoveLeftoverPart probe the same lock from outside, to tell a live writer from a dead run's
 * leftover.
 */
#include "engine/setup/part_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/support/ffmpeg_exception.h"

namespace kx {
namespace {

// Enough for every run into one folder; past it the search gives up.
constexpr int kMaxAttempts = 10000;

// Also true when lstat fails for any reason other than a missing entry, such as permission denied,
// so an unreadable name counts as taken. Because lstat does not follow links, a dangling symlink
// also counts as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// A name is taken when either its final file or its ".part" reservation exists.
bool ExistsOrWritten(const std::string& path) { return Exists(path) || Exists(path + kPartSuffix); }

// For "a/b.mp4" with companions {".srt"}, this checks "a/b.srt" and "a/b.srt.part". An empty list
// never marks a name as taken.
bool CompanionTaken(const std::string& name, const std::vector<std::string>& companions) {
  return std::any_of(companions.begin(), companions.end(), [&](const std::string& extension) {
    return ExistsOrWritten(CompanionName(name, extension));
  });
}

// Where the extension of the file name in `path` begins: its size when it has none.
size_t ExtensionStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // For "a.b/c" the last dot lies before the last slash, so there is no extension and the answer
  // is 5. For "a/b.mp4" the answer is 3.
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
}

// Reads errno at the call, so it must run before anything else can change errno.
std::string Reason(const std::string& path) { return "Cannot create " + path + ": " + std::strerror(errno); }

}  // namespace

// Only drops the lock. The ".part" file stays on disk, where it later shows as an unlocked
// leftover.
TPartFile::~TPartFile() { Unlock(); }

void TPartFile::Unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);
  // Resetting to -1 makes repeated calls harmless, so a Finish followed by the destructor closes
  // the descriptor once.
  lockFd_ = -1;
}

void TPartFile::Reserve(const TOutputNamer& nameFor, const std::vector<std::string>& companions) {
  // An earlier reservation's lock is dropped, but its ".part" file is left in place.
  Unlock();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = nameFor(attempt);
    if (name.empty()) break;
    const std::string part = name + kPartSuffix;
    // O_EXCL makes the create itself the reservation. Of two runs choosing the same name only one
    // succeeds; the other gets EEXIST and tries the next attempt.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // another run writes it, or a dead run left it
      if (errno == ENAMETOOLONG) throw FFmpegException("The output file name is too long for the file system: " + part);
      throw FFmpegException(Reason(part));
    }
    // Created by this call, so nobody else holds it: the lock cannot block.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Checked after the create: the final name appears only by the rename of
    // a ".part" file, which this run now holds.
    if (Exists(name) || CompanionTaken(name, companions)) {
      ::unlink(part.c_str());
      ::close(fd);
      // Removing the just-made ".part" file frees that reservation again, and the loop goes on to
      // the next attempt.
      continue;
    }
    name_ = name;
    lockFd_ = fd;
    return;
  }
  // Reached when all kMaxAttempts candidates were taken or the namer answered empty.
  throw FFmpegException("No free output file name beside " + nameFor(0));
}

std::string TPartFile::RenameToFirstFree(const TOutputNamer& candidates, const std::vector<std::string>& companions) {
  const std::string part = PartName();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = candidates(attempt);
    if (name.empty()) break;
    // Another run's reservation, or a name whose companions are taken.
    if (name != name_ && (Exists(name + kPartSuffix) || CompanionTaken(name, companions))) continue;
    // RENAME_NOREPLACE fails with EEXIST when the target appeared after the checks above, which
    // sends the loop on to the next candidate.
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    // Any other error ends the search with an empty answer, leaving the file under its ".part"
    // name.
    if (errno != EEXIST) break;
  }
  return {};
}

std::string TPartFile::Finish(const TOutputNamer& nameFor, const std::vector<std::string>& companions) {
  const std::string name =
      RenameToFirstFree([&](int attempt) { return attempt == 0 ? name_ : nameFor(attempt); }, companions);
  // On failure name_ stays as reserved, so PartName still gives the path of the file left on disk.
  if (!name.empty()) name_ = name;
  Unlock();
  return name.empty() ? PartName() : name;
}

std::string TPartFile::FinishStopped(const TStoppedNamer& stoppedNameFor, const TOutputNamer& nameFor,
                                     const std::vector<std::string>& companions) {
  const std::string name = RenameToFirstFree([&](int attempt) { return stoppedNameFor(name_, attempt); }, companions);
  // No stopped name could be taken and the lock is still held, so Finish can try the usual names.
  if (name.empty()) return Finish(nameFor, companions);
  name_ = name;
  Unlock();
  return name;
}

std::string TPartFile::FinishAs(const std::string& name) {
  const std::string part = PartName();
  // Tries this one name only, with no candidate walk and no companion check.
  const bool renamed = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
  if (renamed) name_ = name;
  Unlock();
  return renamed ? name : part;
}

void TPartFile::Discard() {
  // Only a held reservation has a ".part" file to remove; once finished, nothing is deleted.
  if (Reserved()) ::unlink(PartName().c_str());
  Unlock();
}

std::string CompanionName(const std::string& name, const std::string& extension) {
  // "a/b.mp4" with ".srt" gives "a/b.srt". A name without an extension gets the extension
  // appended.
  return name.substr(0, ExtensionStart(name)) + extension;
}

std::string MarkedName(const std::string& path, const std::string& mark) {
  const size_t dot = ExtensionStart(path);
  // Without an extension the mark is appended: "a/b" with "_x" gives "a/b_x".
  return path.substr(0, dot) + mark + path.substr(dot);
}

bool PartFileInUse(const std::string& path) {
  // O_NOFOLLOW makes a symlink fail to open, and a file that cannot be opened counts as not in
  // use.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Only EWOULDBLOCK means another descriptor holds the lock. A lock this probe obtains is
  // released by the close below.
  const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return inUse;
}

bool RemoveLeftoverPart(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A file already gone counts as removed. Any other open failure leaves open's errno.
  if (fd < 0) return errno == ENOENT;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // Reports a held lock as EBUSY instead of flock's own errno.
    errno = EBUSY;
    return false;
  }
  const bool removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
  const int error = errno;
  ::close(fd);
  // errno is restored after close so the caller sees the unlink's error.
  errno = error;
  return removed;
}

}  // namespace kx
