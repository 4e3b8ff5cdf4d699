#pragma once
// What the plug-in knows of a disc after reading its IFO files: per title the
// record handed to the program, and where each chapter's video lies. Every
// index and count from the disc is checked here; a title that fails a check is
// kept as a reason text instead of a layout, so the other titles stay usable.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_types.h>

#include "dvddec/dvddec_api.h"

namespace kx::dvddec {

// Title set files are numbered VTS_01 to VTS_99.
inline constexpr int kMaxTitleSets = 99;

// One cell of a title's first angle: its run of sectors in the title set's
// VOB files and how long it plays.
struct Cell {
  uint32_t first = 0;
  uint32_t count = 0;
  int64_t ticks = 0;  // playback time, 90 kHz
};

struct TitleLayout {
  TDVDTitleInfo info{};
  int titleSet = 0;
  // Per chapter, its cells of the first angle in playback order.
  std::vector<std::vector<Cell>> chapters;
  std::array<uint32_t, 16> palette{};  // 0x00RRGGBB
  // Some of its cells lie beyond the end of the title set's video files (a
  // copy cut short): it plays less than its program chain claims.
  bool cutShort = false;
};

struct DiscTitle {
  std::optional<TitleLayout> layout;
  std::string problem;  // why layout is empty
};

// All titles of the disc in title order; nullopt when the disc has no readable
// video manager (not a DVD). The title sets in `unreadableSets` are not opened:
// their titles get the reason given there.
std::optional<std::vector<DiscTitle>> ReadDiscTitles(dvd_reader_t* dvd,
                                                     const std::map<int, std::string>& unreadableSets);

// A playback time (BCD with the frame rate in the two top bits of the frame
// byte) in 90 kHz ticks; nullopt when a digit or the rate code is invalid.
// NTSC times count 30 frames per "second", so they are frame counts of
// 1001/30000 s each, as the pictures' own time stamps run.
std::optional<int64_t> PlaybackTicks(const dvd_time_t& time);
inline constexpr int64_t kTicksPerSecond = 90000;

// A palette entry 0x00YYCrCb as 0x00RRGGBB (ITU-R BT.601, studio range).
uint32_t YCrCbToRgb(uint32_t ycrcb);

}  // namespace kx::dvddec
