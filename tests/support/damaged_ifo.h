#pragma once
// Copies of a test disc folder with IFO files damaged the way real discs
// have crashed the disc library: the damage goes into an IFO file and its
// backup alike, so the library cannot fall back on the copy.
#include <string>

namespace kx::test {

enum class IfoDamage {
  // VIDEO_TS.IFO cut to 3000 bytes: its tables point past the end.
  TruncatedVideoManager,
  // The program chain table of VTS_01_0.IFO claims 63 chains where it holds 3.
  TitleSetChainTableOverrun,
};

// A fresh folder `name` in the scratch area holding the damaged copy of the
// disc folder `disc`; answers the folder.
std::string DamagedDisc(const std::string& disc, IfoDamage damage, const std::string& name);

}  // namespace kx::test
