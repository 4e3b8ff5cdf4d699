#pragma once
// Which subpicture streams of a title carry forced captions: subpicture
// units whose control sequence starts the display with the forced-start
// command (0x00), which a player obeys even with subtitles switched off.
//
// Nothing in the IFO files lists them reliably, so the title's video is
// sampled: a title up to kForcedScanSectors long is read whole, a longer one
// in evenly spread windows of that many sectors in all. Forced captions that
// lie between the windows of a long title are not found here; the reader's
// stream choice does not depend on finding them (see TitleReader).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <dvdread/dvd_reader.h>

#include "dvddec/disc_layout.h"
#include "dvddec/packet_filter.h"

namespace kx::dvddec {

inline constexpr int kForcedScanSectors = 4096;  // 8 MiB per title
inline constexpr int kForcedScanWindows = 32;

// True when one of the control sequences of the subpicture unit `spu`
// (`size` bytes, as its first two bytes say) holds the forced-start command.
bool SubpictureUnitIsForced(const uint8_t* spu, size_t size);

// Gathers the subpicture units of each stream from its packets and notes
// the streams with a forced unit (bit n: stream 0x20 + n).
class ForcedCaptionFinder {
 public:
  void Take(const SubpicturePacket& packet);
  // A jump in the video: units begun before it are dropped.
  void Jump();
  uint32_t ForcedStreams() const { return forced_; }

 private:
  struct Unit {
    bool open = false;
    std::vector<uint8_t> bytes;
  };
  std::array<Unit, 32> units_;
  uint32_t forced_ = 0;
};

struct ForcedCaptionScan {
  uint32_t streams = 0;  // of the title's list, found with forced captions
  bool whole = false;    // the whole title was read, not samples of it
};

// Samples the title's cells in `vobs` (its title set's VOB files) as above.
// Sectors that cannot be read are skipped.
ForcedCaptionScan ScanForcedCaptions(dvd_file_t* vobs, const TitleLayout& layout);

// Adds what the scan finds to the title's ForcedSubtitleStreams.
void FindForcedCaptions(dvd_reader_t* dvd, TitleLayout& layout);

}  // namespace kx::dvddec
