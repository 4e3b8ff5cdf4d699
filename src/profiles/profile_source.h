#pragma once
// Where a conversion reads its profile from. A settings file that cannot be
// read for the profile (empty, without the profile's section, lines ended by
// CR alone, UTF-16, junk) would give a video profile with no video encoder,
// and so a sound-only file: instead the installed defaults of that profile
// are read, and the user is told. Main thread only.
#include <string>
#include <vector>

#include "profiles/output_options.h"

namespace kx {

struct ProfileSource {
  int code = 0;             // the current profile; the default one for a code that names none
  ProfileIniFiles ini;      // the files its sections are read from
  std::vector<std::string> notes;  // what the user is told: each fallback, with the file and what to do
};

// The current profile of `user`'s settings file and the files to read it
// from: each of `user`'s files whose section of the profile holds no key is
// replaced by the installed file (profile_files.h) when that has it.
ProfileSource ReadProfileSource(const ProfileIniFiles& user);

}  // namespace kx
