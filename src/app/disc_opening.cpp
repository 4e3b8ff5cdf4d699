/*
 * Checks that the named drive, image or folder can be read, asks the DVD plug-in for the number of
 * titles, then reads each title's record and role, showing a message box for every problem on the
 * way. The returned vector feeds DefaultTicks and DefaultTicksReason, which count the decoy titles
 * and look up the first main feature to decide which titles start ticked.
 */
#include "app/disc_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dvd/dvd_plug_in.h"

namespace kx {
namespace {

// Why `drive` cannot be read, empty when it can. An image or a folder that is
// gone or unreadable refuses to be opened; a drive opens without a disc in
// it, so a device answers by its status.
std::string UnreadableReason(const std::string& drive) {
  if (drive.empty()) return "No drive, image or folder was named.";
  struct stat info {};
  // A missing path or a loop of links ends here, with the system's text for errno.
  if (stat(drive.c_str(), &info) != 0) return drive + ": " + std::strerror(errno) + ".";
  // Block and character devices are drives, judged by whether a disc is in them and not by whether
  // they open.
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode))
    return DVDPlugIn::DiscPresent(drive) ? std::string() : drive + ": no disc in the drive.";
  // A folder opens read-only as well, so this one call tests both images and folders; O_NONBLOCK
  // keeps it from waiting on a FIFO.
  const int fd = open(drive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return drive + ": " + std::strerror(errno) + ".";
  close(fd);
  return {};
}

// The plug-in's reason, when it knows one, after the message.
std::string WithReason(const std::string& message, const char* separator, const std::string& reason) {
  return reason.empty() ? message : message + separator + reason + ".";
}

}  // namespace

std::vector<DiscTitle> ReadDiscTitles(const std::string& drive, MessageBoxes& messages) {
  if (const std::string reason = UnreadableReason(drive); !reason.empty()) {
    // The message reads: the no-disc line, then on a new line the reason followed by the hint to
    // name a drive, image or folder.
    messages.Show("Warning", std::string(kNoDiscText) + "\n" + reason + " " + kNameADiscText, MessageIcon::Warning);
    return {};
  }
  const int count = DVDPlugIn::EnumTitles(drive);
  // Zero and any negative answer from the plug-in are both treated as no titles.
  if (count < 1) {
    messages.Show("Message", WithReason(kNoTitlesText, "\n", DVDPlugIn::Problem(-1)), MessageIcon::Information);
    return {};
  }
  std::vector<DiscTitle> titles;
  titles.reserve(count);
  for (int i = 0; i < count; ++i) {
    // TitleIndex keeps the plug-in's number, so once a title is skipped, a title's position in the
    // vector and its TitleIndex differ.
    DiscTitle title{i, {}, DVD_TITLE_ORDINARY, {}};
    if (!DVDPlugIn::GetTitleInfo(i, title.Info)) {
      // Titles are shown to the user counted from 1.
      const std::string invalid = "Title #" + std::to_string(i + 1) + " is invalid";
      messages.Show("Warning", WithReason(invalid, ": ", DVDPlugIn::Problem(i)), MessageIcon::Warning);
      continue;
    }
    const DVDPlugIn::TitleRole role = DVDPlugIn::RoleOf(i);
    title.Role = role.Role;
    title.RoleReason = role.Reason;
    titles.push_back(title);
  }
  return titles;
}

namespace {

int DecoyCount(const std::vector<DiscTitle>& titles) {
  return static_cast<int>(
      std::count_if(titles.begin(), titles.end(), [](const DiscTitle& t) { return t.Role == DVD_TITLE_DECOY; }));
}

}  // namespace

int MainFeaturePosition(const std::vector<DiscTitle>& titles) {
  const auto main = std::find_if(titles.begin(), titles.end(),
                                 [](const DiscTitle& t) { return t.Role == DVD_TITLE_MAIN_FEATURE; });
  return main == titles.end() ? -1 : static_cast<int>(main - titles.begin());
}

std::vector<bool> DefaultTicks(const std::vector<DiscTitle>& titles) {
  // Roles ordinary, decoy, main give false, false, true; with no decoy, every title is ticked;
  // with decoys but no main feature, none is.
  if (DecoyCount(titles) == 0) return std::vector<bool>(titles.size(), true);
  std::vector<bool> ticks(titles.size(), false);
  // Only the first title marked as the main feature is ticked.
  if (const int main = MainFeaturePosition(titles); main >= 0) ticks[main] = true;
  return ticks;
}

std::string DefaultTicksReason(const std::vector<DiscTitle>& titles) {
  const int decoys = DecoyCount(titles);
  if (decoys == 0) return {};
  const int main = MainFeaturePosition(titles);
  // Two decoys and a main feature with TitleIndex 4 give: "The disc has 2 decoy titles: only the
  // main feature, title 5, is ticked."
  const std::string count = std::to_string(decoys) + (decoys == 1 ? " decoy title" : " decoy titles");
  if (main < 0) return "The disc has " + count + " and no main feature: no title is ticked.";
  return "The disc has " + count + ": only the main feature, title " +
         std::to_string(titles[main].TitleIndex + 1) + ", is ticked.";
}

}  // namespace kx
