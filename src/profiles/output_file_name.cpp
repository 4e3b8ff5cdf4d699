#include "profiles/output_file_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/folder_settings.h"
#include "app/settings_store.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

bool MakeFolder(const std::string& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  return fs::is_directory(dir, error);
}

// Creates the file if nothing is at the path; anything there counts as
// taken, a dangling link too (O_EXCL does not follow it), and is never
// replaced. Raises FileError when the name cannot be created for any other
// reason: retrying further numbers would not help.
bool Reserve(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno == ENAMETOOLONG)
    throw FileError("The output file name is too long for the file system: " + path);
  throw FileError("Cannot create " + path + ": " + std::strerror(errno));
}

std::string StemOf(const std::string& sourceName) {
  std::string name = sourceName.substr(sourceName.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

std::string MakeOutputFileName(const std::string& settingsIni, const std::string& sourceName,
                               const std::string& extension, MessageBoxes& boxes,
                               const std::vector<std::string>& companions) {
  std::string dir = ReadString(settingsIni, kSettingsSection, kOutPutDirKey, DefaultFolder());
  if (!MakeFolder(dir)) {
    const std::string fallback = DefaultFolder();
    boxes.Show("Warning",
               "Cannot create output directory:" + dir + ".It will create default directory " + fallback + "!",
               MessageIcon::Warning);
    // When even the default folder cannot be made, reserving the name below reports it.
    MakeFolder(fallback);
    WriteString(settingsIni, kSettingsSection, kOutPutDirKey, fallback);
    dir = fallback;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string base = dir + StemOf(sourceName);
  // The output with its companions, or none of them.
  const auto reserveAll = [&](const std::string& stem) {
    std::vector<std::string> taken;
    const auto release = [&] {
      for (const std::string& path : taken) ReleaseOutputFileName(path);
    };
    try {
      for (const std::string& ext : companions) {
        if (!Reserve(stem + ext)) break;
        taken.push_back(stem + ext);
      }
      if (taken.size() == companions.size() && Reserve(stem + extension)) return true;
    } catch (const FileError&) {
      release();
      throw;
    }
    release();
    return false;
  };
  std::string stem = base + "_(new)";
  for (int n = 1; !reserveAll(stem); ++n) stem = base + "_(new_" + std::to_string(n) + ")";
  return stem + extension;
}

void ReleaseOutputFileName(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) ::unlink(path.c_str());
}

}  // namespace kx
