/*
 * Chooses output file names in the folder the settings name, falling back to the default folder
 * when that one cannot be created. Candidates are tried as stem plus "_(new)", then "_(new_1)",
 * "_(new_2)" and so on. The first one whose main file, companions and their part-suffixed forms
 * are all absent wins. The returned nameFor rebuilds the name for any attempt number.
 * LeftoverOutputFiles finds part files that follow this naming and are not in use.
 */
#include "profiles/output_file_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/folder_settings.h"
#include "app/settings_store.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr char kNewMark[] = "_(new";

bool MakeFolder(const std::string& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  // Success means a directory exists at the path afterwards, including one that was already there.
  return fs::is_directory(dir, error);
}

// Anything at the path counts as taken, a dangling link too.
bool Taken(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  // Counts as free so the search loop stops and TooLong then reports the name.
  if (errno == ENAMETOOLONG) return false;  // reported by the caller
  // Any other lstat failure, such as a denied permission, counts as taken so that such a path is
  // never chosen.
  return true;
}

bool TooLong(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG;
}

std::string StemOf(const std::string& sourceName) {
  // With no slash, npos + 1 wraps to 0 and the whole name is kept; e.g. "/a/clip.tar.gz" gives
  // "clip.tar".
  std::string name = sourceName.substr(sourceName.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// "clip_(new).mp4.part", "clip_(new_12).avi.part": an output of ours.
bool IsOurPartName(const std::string& name) {
  // Computed before the length check, but used only after that check passes.
  const size_t suffix = name.size() - std::strlen(kPartSuffix);
  if (name.size() <= std::strlen(kPartSuffix) || name.compare(suffix, std::string::npos, kPartSuffix) != 0)
    return false;
  const std::string output = name.substr(0, suffix);
  const size_t dot = output.find_last_of('.');
  // The output part needs an extension, and the character before its dot must close the mark.
  if (dot == std::string::npos || dot == 0 || output[dot - 1] != ')') return false;
  // Takes the last mark that starts at or before the dot.
  const size_t mark = output.rfind(kNewMark, dot);
  if (mark == std::string::npos) return false;
  // The text between the mark and ')': empty for "clip_(new).mp4", "_12" for "clip_(new_12).avi";
  // a lone "_" is rejected.
  const std::string number = output.substr(mark + std::strlen(kNewMark), dot - 1 - mark - std::strlen(kNewMark));
  if (number.empty()) return true;
  return number.size() > 1 && number[0] == '_' &&
         std::all_of(number.begin() + 1, number.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::string OutputFolder(const std::string& settingsIni) {
  return ReadString(settingsIni, kSettingsSection, kOutPutDirKey, DefaultFolder());
}

OutputFileNames MakeOutputFileName(const std::string& settingsIni, const std::string& sourceName,
                                   const std::string& extension, MessageBoxes& boxes,
                                   const std::vector<std::string>& companions) {
  std::string dir = OutputFolder(settingsIni);
  if (!MakeFolder(dir)) {
    const std::string fallback = DefaultFolder();
    boxes.Show("Warning",
               "Cannot create output directory:" + dir + ".It will create default directory " + fallback + "!",
               MessageIcon::Warning);
    // When even the default folder cannot be made, the check below reports it.
    MakeFolder(fallback);
    // The replacement folder is stored even when it could not be made either.
    WriteString(settingsIni, kSettingsSection, kOutPutDirKey, fallback);
    dir = fallback;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string base = dir + StemOf(sourceName);
  const auto stemFor = [base](int attempt) {
    // E.g. attempt 0 gives ".../clip_(new)" and attempt 2 gives ".../clip_(new_2)".
    return base + kNewMark + (attempt > 0 ? "_" + std::to_string(attempt) : std::string()) + ")";
  };
  const auto isFree = [&](int attempt) {
    // A name is free only if neither it nor its part-suffixed form exists, so a transfer still in
    // progress also blocks it.
    const auto freeWithPart = [](const std::string& path) { return !Taken(path) && !Taken(path + kPartSuffix); };
    return freeWithPart(stemFor(attempt) + extension) &&
           std::all_of(companions.begin(), companions.end(),
                       [&](const std::string& companion) { return freeWithPart(stemFor(attempt) + companion); });
  };
  OutputFileNames names;
  names.nameFor = [stemFor, extension](int attempt) { return stemFor(attempt) + extension; };
  int attempt = 0;
  while (!isFree(attempt)) ++attempt;
  names.first = names.nameFor(attempt);
  if (TooLong(names.first + kPartSuffix))
    throw FileError("The output file name is too long for the file system: " + names.first);
  // Creating files needs both write and search permission on the folder.
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    throw FileError("Cannot create " + names.first + ": " + std::strerror(errno));
  return names;
}

std::string CancelledName(const std::string& name, int attempt) {
  return MarkedName(name, "_cancelled" + (attempt > 0 ? "_" + std::to_string(attempt) : std::string()));
}

std::vector<std::string> LeftoverOutputFiles(const std::string& folder) {
  std::vector<std::string> leftovers;
  std::error_code error;
  // Stops quietly at the first iteration error, so a missing folder yields an empty list.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    // Only regular files that are not links, whose names match the part pattern and that
    // PartFileInUse does not report.
    if (it->is_regular_file(error) && !it->is_symlink(error) && IsOurPartName(it->path().filename().string()) &&
        !PartFileInUse(path))
      leftovers.push_back(path);
  }
  // Sorted by path, so the order does not depend on the directory listing.
  std::sort(leftovers.begin(), leftovers.end());
  return leftovers;
}

}  // namespace kx
