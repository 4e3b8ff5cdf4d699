#pragma once
// A disc's IFO files are parsed first by the helper program "ifo-check"
// beside the plug-in, in a process of its own; only what parsed cleanly
// there is opened with libdvdread in this process. A title set that crashes
// the helper, hangs it or fails to parse is left alone and reported.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dvddec/disc_layout.h"
#include "dvddec/dvdread_handles.h"

namespace kx::dvddec {

struct IfoCheck {
  std::string discProblem;            // set: the disc must not be opened at all
  std::map<int, std::string> badSets; // title set number → why it is left alone
};

// Runs the helper on `drive` (again after each crash, from the next title
// set on). Blocks while the helper runs; a helper that stays silent for
// 30 seconds is killed and its title set reported as hanging.
IfoCheck CheckIfoFiles(const std::string& drive);

// The one way the plug-in reads a disc: checks its IFO files, then opens it
// into `dvd` and reads the titles, leaving out the title sets the check
// refused. nullopt (with `problem` set) when it is no readable DVD.
std::optional<std::vector<DiscTitle>> ReadCheckedDisc(const std::string& drive, DiscHandle& dvd,
                                                      std::string& problem);

}  // namespace kx::dvddec
