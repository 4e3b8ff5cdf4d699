#pragma once
// Per-sector work of a reader: keep the video, the navigation packets and the
// chosen audio and subpicture streams; turn every other audio or subpicture
// packet into a padding packet of the same length, so that the sector keeps
// its size and every byte offset of the stream stays valid.
#include <cstdint>
#include <optional>
#include <vector>

namespace kx::dvddec {

constexpr int kSectorSize = 2048;

// Stream ids as the demuxer sees them: 0xC0+n for MPEG audio (the packet's own
// id), the sub-stream byte of private stream 1 otherwise (0x80+n AC-3, 0x88+n
// DTS, 0xA0+n LPCM, 0x20+n subpicture). -1 keeps nothing of that kind;
// `every` keeps every audio and subpicture stream.
struct StreamChoice {
  int audioId = -1;
  int subtitleId = -1;
  bool every = false;
};

enum class SectorCheck { kValid, kInvalid };

// Filters one sector in place. Reads and writes only sector[0 .. kSectorSize).
// kInvalid means the sector is no well-formed MPEG pack (random bytes, a
// packet running past the sector's end): the caller replaces it whole.
// `clockShift` (90 kHz ticks) is added to the pack's clock reference and to
// every time stamp of the packets kept (navigation times included), modulo
// the width of each field, as the clocks wrap.
SectorCheck FilterSector(uint8_t* sector, const StreamChoice& choice, int64_t clockShift = 0);

// The presentation times (90 kHz) at which the video unit that a navigation
// sector opens begins and ends; nullopt when the sector holds no navigation
// packet.
struct UnitTimes {
  int64_t start = 0, end = 0;
};
std::optional<UnitTimes> NavigationTimes(const uint8_t* sector);
std::optional<int64_t> NavigationStartTime(const uint8_t* sector);

// A subpicture packet of a sector: its stream (0 … 31 for 0x20 … 0x3F), whether
// it carries a presentation time (a subpicture unit begins in it), and its
// bytes after the sub-stream byte, which stay inside the sector.
struct SubpicturePacket {
  int stream = 0;
  bool timed = false;
  const uint8_t* data = nullptr;
  int size = 0;
};

// The subpicture packets of an MPEG-2 pack, in order; none for a sector that
// is no well-formed pack.
std::vector<SubpicturePacket> SubpicturePackets(const uint8_t* sector);

// Overwrites the sector with one pack holding only padding.
void MakePaddingSector(uint8_t* sector);

}  // namespace kx::dvddec
