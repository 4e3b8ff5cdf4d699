#pragma once
// The ranges a profile's numbers must lie in before a conversion starts. A
// typed frame rate of a million would make every picture tens of thousands
// of frames, one of 0.001 a three-second trim a file of half an hour; no
// player takes either. Main thread only (settings store).
#include <string>

#include "profiles/output_options.h"

namespace kx {

// Empty when every number the output option builder reads for profile `code`
// is usable ("as source" and texts that are no number leave the choice to the
// builder); otherwise the text that names the value, its range and the profile.
std::string ProfileValueProblem(const ProfileIniFiles& ini, int code);

}  // namespace kx
