/*
 * Chooses the name an output file starts from. That is the row's caption, or, when the stored
 * boolean preference asks for it, a disc name taken from the volume label or from the folder
 * around VIDEO_TS. The disc name is cleaned so it stays one visible file name inside the output
 * folder.
 */
#include "conversion/output_naming.h"

#include <algorithm>
#include <filesystem>

#include "app/settings_store.h"
#include "dvd/drive_scan.h"

namespace kx {
namespace {

// A label or folder name is disc data: nothing in it may leave the output
// folder or hide the file.
std::string FileNameSafe(std::string name) {
  // Replaces "/", bytes below 0x20 and DEL with "_". Bytes of 0x80 and above are kept, so UTF-8
  // labels survive.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
      '_');
  const auto first = name.find_first_not_of(' ');
  // An empty or all-space name gives empty, and callers then fall back to the row's caption.
  if (first == std::string::npos) return {};
  // Trims spaces at both ends: "  MY DISC " becomes "MY DISC".
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  // The name is not empty here, so front() is valid.
  if (name.front() == '.') name.front() = '_';
  return name;
}

}  // namespace

bool ReadNameAfterDisc(const std::string& iniPath) {
  return ReadBool(iniPath, kSettingsSection, kNameAfterDiscKey, false);
}

void StoreNameAfterDisc(const std::string& iniPath, bool afterDisc) {
  WriteBool(iniPath, kSettingsSection, kNameAfterDiscKey, afterDisc);
}

std::string DiscNameOf(const std::string& drive) {
  if (std::string label = FileNameSafe(ReadVolumeLabel(drive)); !label.empty()) return label;
  std::error_code error;
  // A device or image with no usable label is not a folder, so it gets no disc name.
  if (!std::filesystem::is_directory(drive, error)) return {};
  std::filesystem::path folder = std::filesystem::path(drive).lexically_normal();
  // "/media/dvd/" normalises to a path with an empty file name, so its parent "/media/dvd" is
  // used.
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing "/"
  std::string name = folder.filename().string();
  // "/x/MOVIE/VIDEO_TS" gives "MOVIE", the folder that holds VIDEO_TS.
  if (name == "VIDEO_TS" || name == "video_ts") name = folder.parent_path().filename().string();
  return FileNameSafe(name);
}

std::string OutputSourceName(const std::string& rowCaption, const std::string& drive, int titleIndex,
                             bool afterDisc) {
  if (!afterDisc) return rowCaption;
  const std::string disc = DiscNameOf(drive);
  // Title index 0 reads "Title 1".
  return disc.empty() ? rowCaption : disc + " - Title " + std::to_string(titleIndex + 1);
}

}  // namespace kx
