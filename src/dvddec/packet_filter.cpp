#include "dvddec/packet_filter.h"

#include <cstring>

namespace kx::dvddec {
namespace {

constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kProgramEnd = 0xB9;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPaddingStream = 0xBE;
constexpr uint8_t kPrivateStream2 = 0xBF;  // navigation data
constexpr int kPacketHeader = 6;  // start code prefix, stream id, 16-bit length

bool HasStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Length of the pack header at the sector's start, 0 when there is none.
int PackHeaderLength(const uint8_t* sector) {
  if (!HasStartCode(sector) || sector[3] != kPackStart) return 0;
  if ((sector[4] & 0xC0) == 0x40) return 14 + (sector[13] & 0x07);  // MPEG-2
  if ((sector[4] & 0xF0) == 0x20) return 12;                         // MPEG-1
  return 0;
}

bool IsMpegAudio(int streamId) { return streamId >= 0xC0 && streamId <= 0xDF; }
bool IsVideo(int streamId) { return streamId >= 0xE0 && streamId <= 0xEF; }

constexpr int64_t kClockMask = (int64_t{1} << 33) - 1;

// A 33-bit time stamp in the 5-byte PES layout (marker bits kept).
int64_t ReadPesTime(const uint8_t* p) {
  return (int64_t{p[0] & 0x0E} << 29) | (int64_t{p[1]} << 22) | (int64_t{p[2] >> 1} << 15) | (p[3] << 7) | (p[4] >> 1);
}

void WritePesTime(uint8_t* p, int64_t t) {
  p[0] = static_cast<uint8_t>((p[0] & 0xF1) | ((t >> 29) & 0x0E));
  p[1] = static_cast<uint8_t>(t >> 22);
  p[2] = static_cast<uint8_t>(((t >> 14) & 0xFE) | 1);
  p[3] = static_cast<uint8_t>(t >> 7);
  p[4] = static_cast<uint8_t>(((t << 1) & 0xFE) | 1);
}

void ShiftPesTime(uint8_t* p, int64_t shift) { WritePesTime(p, (ReadPesTime(p) + shift) & kClockMask); }

// The 33-bit base of an MPEG-2 pack header's clock reference (bytes 4 … 8);
// the 9-bit extension and the marker bits stay.
void ShiftPackClock(uint8_t* h, int64_t shift) {
  int64_t scr = (int64_t{h[4] & 0x38} << 27) | (int64_t{h[4] & 0x03} << 28) | (int64_t{h[5]} << 20) |
                (int64_t{h[6] & 0xF8} << 12) | (int64_t{h[6] & 0x03} << 13) | (h[7] << 5) | (h[8] >> 3);
  scr = (scr + shift) & kClockMask;
  h[4] = static_cast<uint8_t>((h[4] & 0xC4) | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03));
  h[5] = static_cast<uint8_t>(scr >> 20);
  h[6] = static_cast<uint8_t>((h[6] & 0x04) | ((scr >> 12) & 0xF8) | ((scr >> 13) & 0x03));
  h[7] = static_cast<uint8_t>(scr >> 5);
  h[8] = static_cast<uint8_t>((h[8] & 0x07) | ((scr << 3) & 0xF8));
}

// Where the presentation control packet (private stream 2, sub-stream 0)
// keeps its video unit's start, end and sequence end times, 32 bits each,
// counted from the packet's data.
constexpr int kUnitTimesAt = 1 + 12;
constexpr int kUnitTimes = 3;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | p[2] << 8 | p[3];
}

bool IsPresentationControl(const uint8_t* packet, int length) {
  return packet[3] == kPrivateStream2 && length >= kUnitTimesAt + 4 * kUnitTimes && packet[kPacketHeader] == 0x00;
}

// The presentation and decoding times of an MPEG-2 PES packet of `length`
// bytes after its 6-byte head, where its header holds them; the times of a
// navigation packet, which demuxers report as that packet's time.
void ShiftPacketTimes(uint8_t* packet, int length, int64_t shift) {
  int streamId = packet[3];
  if (IsPresentationControl(packet, length)) {
    for (int i = 0; i < kUnitTimes; ++i) {
      uint8_t* field = packet + kPacketHeader + kUnitTimesAt + 4 * i;
      const uint32_t time = ReadBigEndian32(field);
      if (time == 0) continue;  // the sequence end time is 0 where no sequence ends
      const auto moved = static_cast<uint32_t>(time + shift);
      for (int b = 0; b < 4; ++b) field[b] = static_cast<uint8_t>(moved >> (24 - 8 * b));
    }
    return;
  }
  if (!IsVideo(streamId) && !IsMpegAudio(streamId) && streamId != kPrivateStream1) return;
  uint8_t* header = packet + kPacketHeader;
  if (length < 3 || (header[0] & 0xC0) != 0x80) return;
  const int flags = header[1] >> 6;
  const int stamps = flags == 2 ? 1 : flags == 3 ? 2 : 0;
  if (header[2] < 5 * stamps || length < 3 + 5 * stamps) return;
  for (int i = 0; i < stamps; ++i) ShiftPesTime(header + 3 + 5 * i, shift);
}

// The sub-stream byte of a private stream 1 packet spanning [packet, end), or
// -1 when the PES header does not leave room for it.
int SubStreamId(const uint8_t* packet, int length) {
  if (length < 3 || (packet[kPacketHeader] & 0xC0) != 0x80) return -1;
  int offset = 3 + packet[kPacketHeader + 2];
  return offset < length ? packet[kPacketHeader + offset] : -1;
}

bool Keep(const uint8_t* packet, int length, const StreamChoice& choice) {
  int streamId = packet[3];
  if (IsMpegAudio(streamId)) return choice.every || streamId == choice.audioId;
  if (streamId != kPrivateStream1) return true;  // video, navigation, padding, system header
  if (choice.every) return true;
  int sub = SubStreamId(packet, length);
  return sub >= 0 && (sub == choice.audioId || sub == choice.subtitleId);
}

}  // namespace

SectorCheck FilterSector(uint8_t* sector, const StreamChoice& choice, int64_t clockShift) {
  int pos = PackHeaderLength(sector);
  if (pos == 0) return SectorCheck::kInvalid;
  const bool mpeg2 = pos >= 14;
  if (clockShift != 0 && mpeg2) ShiftPackClock(sector, clockShift);
  while (pos < kSectorSize) {
    if (pos + kPacketHeader > kSectorSize || !HasStartCode(sector + pos)) return SectorCheck::kInvalid;
    uint8_t* packet = sector + pos;
    if (packet[3] == kProgramEnd) return SectorCheck::kValid;
    if (packet[3] < kProgramEnd) return SectorCheck::kInvalid;
    int length = (packet[4] << 8) | packet[5];
    if (length > kSectorSize - pos - kPacketHeader) return SectorCheck::kInvalid;
    if (!Keep(packet, length, choice)) {
      packet[3] = kPaddingStream;
      std::memset(packet + kPacketHeader, 0xFF, length);
    } else if (clockShift != 0 && mpeg2) {
      ShiftPacketTimes(packet, length, clockShift);
    }
    pos += kPacketHeader + length;
  }
  return SectorCheck::kValid;
}

std::optional<UnitTimes> NavigationTimes(const uint8_t* sector) {
  int pos = PackHeaderLength(sector);
  if (pos == 0) return std::nullopt;
  while (pos + kPacketHeader <= kSectorSize && HasStartCode(sector + pos) && sector[pos + 3] > kProgramEnd) {
    const uint8_t* packet = sector + pos;
    int length = (packet[4] << 8) | packet[5];
    if (length > kSectorSize - pos - kPacketHeader) return std::nullopt;
    if (IsPresentationControl(packet, length)) {
      const uint8_t* times = packet + kPacketHeader + kUnitTimesAt;
      return UnitTimes{ReadBigEndian32(times), ReadBigEndian32(times + 4)};
    }
    pos += kPacketHeader + length;
  }
  return std::nullopt;
}

std::optional<int64_t> NavigationStartTime(const uint8_t* sector) {
  const std::optional<UnitTimes> times = NavigationTimes(sector);
  return times ? std::optional<int64_t>(times->start) : std::nullopt;
}

std::vector<SubpicturePacket> SubpicturePackets(const uint8_t* sector) {
  std::vector<SubpicturePacket> found;
  int pos = PackHeaderLength(sector);
  if (pos < 14) return found;
  while (pos + kPacketHeader <= kSectorSize && HasStartCode(sector + pos) && sector[pos + 3] > kProgramEnd) {
    const uint8_t* packet = sector + pos;
    const int length = (packet[4] << 8) | packet[5];
    if (length > kSectorSize - pos - kPacketHeader) break;
    const int sub = packet[3] == kPrivateStream1 ? SubStreamId(packet, length) : -1;
    if (sub >= 0x20 && sub <= 0x3F) {
      const int payload = 3 + packet[kPacketHeader + 2] + 1;  // PES header, then the sub-stream byte
      found.push_back({sub - 0x20, (packet[kPacketHeader + 1] & 0x80) != 0, packet + kPacketHeader + payload,
                       length - payload});
    }
    pos += kPacketHeader + length;
  }
  return found;
}

void MakePaddingSector(uint8_t* sector) {
  // MPEG-2 pack header with a zero clock reference and the DVD mux rate.
  static constexpr uint8_t kPackHeader[14] = {0x00, 0x00, 0x01, kPackStart, 0x44, 0x00, 0x04,
                                              0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  constexpr int kPaddingLength = kSectorSize - sizeof kPackHeader - kPacketHeader;
  std::memcpy(sector, kPackHeader, sizeof kPackHeader);
  uint8_t* packet = sector + sizeof kPackHeader;
  packet[0] = 0x00;
  packet[1] = 0x00;
  packet[2] = 0x01;
  packet[3] = kPaddingStream;
  packet[4] = kPaddingLength >> 8;
  packet[5] = kPaddingLength & 0xFF;
  std::memset(packet + kPacketHeader, 0xFF, kPaddingLength);
}

}  // namespace kx::dvddec
