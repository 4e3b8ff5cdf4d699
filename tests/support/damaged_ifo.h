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

// How the program tells of the truncated video manager: the library frees a
// block twice there, which crashes it, except under ThreadSanitizer, whose
// allocator lets the double free pass so the library only fails.
#ifdef __SANITIZE_THREAD__
inline constexpr char kTruncatedVideoManagerEnd[] = "cannot be read";
#else
inline constexpr char kTruncatedVideoManagerEnd[] = "crashed the IFO reader";
#endif

}  // namespace kx::test
