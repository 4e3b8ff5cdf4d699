#include "app/disc_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dvd/dvd_plug_in.h"

namespace kx {
namespace {

// An image or a folder that is gone or unreadable refuses to be opened. A
// drive opens without a disc in it, so a device answers by its status.
bool CanRead(const std::string& drive) {
  struct stat info {};
  if (stat(drive.c_str(), &info) != 0) return false;
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) return DVDPlugIn::DiscPresent(drive);
  const int fd = open(drive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The plug-in's reason, when it knows one, after the message.
std::string WithReason(const std::string& message, const char* separator, const std::string& reason) {
  return reason.empty() ? message : message + separator + reason + ".";
}

}  // namespace

std::vector<DiscTitle> ReadDiscTitles(const std::string& drive, MessageBoxes& messages) {
  if (drive.empty() || !CanRead(drive)) {
    messages.Show("Warning", kNoDiscText, MessageIcon::Warning);
    return {};
  }
  const int count = DVDPlugIn::EnumTitles(drive);
  if (count < 1) {
    messages.Show("Message", WithReason(kNoTitlesText, "\n", DVDPlugIn::Problem(-1)), MessageIcon::Information);
    return {};
  }
  std::vector<DiscTitle> titles;
  titles.reserve(count);
  for (int i = 0; i < count; ++i) {
    DiscTitle title{i, {}};
    if (!DVDPlugIn::GetTitleInfo(i, title.Info)) {
      const std::string invalid = "Title #" + std::to_string(i + 1) + " is invalid";
      messages.Show("Warning", WithReason(invalid, ": ", DVDPlugIn::Problem(i)), MessageIcon::Warning);
      continue;
    }
    titles.push_back(title);
  }
  return titles;
}

}  // namespace kx
