#pragma once
// Reading the titles of a disc for the title list: the disc is checked and
// enumerated, and every title's record is read, with the user told about
// each problem. Main thread only, with the DVD plug-in loaded; blocks while
// the disc is read.
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "dvddec/dvddec_api.h"
#include "dvddec/title_role_api.h"

namespace kx {

inline constexpr char kNoDiscText[] = "Can't find a DVD Disk!";
inline constexpr char kNameADiscText[] = "Name a DVD drive, an ISO image or a folder holding VIDEO_TS.";
inline constexpr char kNoTitlesText[] = "No DVD title(s) found. Maybe not a valid DVD.";

struct DiscTitle {
  int TitleIndex;  // 0-based, as the plug-in numbers it
  TDVDTitleInfo Info;
  int Role = DVD_TITLE_ORDINARY;  // DVD_TITLE_MAIN_FEATURE, DVD_TITLE_DECOY or neither
  std::string RoleReason;         // why a decoy is one
};

// The titles ticked when a disc is opened: every one, unless the disc hides
// its film among decoys; then the main feature alone (none when the disc has
// none). A decoy converts into garbage or runs for hours, so a user who
// converts "everything" should not get them.
std::vector<bool> DefaultTicks(const std::vector<DiscTitle>& titles);
// Why DefaultTicks ticked only the main feature; empty when it ticked them all.
std::string DefaultTicksReason(const std::vector<DiscTitle>& titles);
// The index into `titles` of the main feature, or -1.
int MainFeaturePosition(const std::vector<DiscTitle>& titles);

// The readable titles of `drive` (an optical drive's device, an ISO image or
// a folder holding VIDEO_TS), in disc order. Empty after "Can't find a DVD
// Disk!" with the name and the reason (no such file, a loop of links, no
// disc in the drive) when the drive cannot be read, after "No DVD title(s) found…" when
// it has no title. A title whose record cannot be read is left out after
// "Title #n is invalid". Both messages carry the plug-in's reason when it
// gives one (a damaged IFO file, for instance).
std::vector<DiscTitle> ReadDiscTitles(const std::string& drive, MessageBoxes& messages);

}  // namespace kx
