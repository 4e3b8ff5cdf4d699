/*
 * Finds which subpicture streams of a title hold forced captions by reading sectors of the title's
 * cells and parsing the subpicture units in them. ScanForcedCaptions walks its windows through the
 * cells and hands each sector's subpicture packets to a ForcedCaptionFinder. The finder rebuilds
 * each stream's unit and tests it with SubpictureUnitIsForced once the unit's declared size is
 * reached. Jump is called wherever the reading is not contiguous, so no unit mixes bytes from two
 * places.
 */
#include "dvddec/forced_captions.h"

#include <algorithm>

#include "dvddec/dvdread_handles.h"

namespace kx::dvddec {
namespace {

constexpr uint8_t kForcedStart = 0x00;
constexpr uint8_t kEndOfSequence = 0xFF;
constexpr uint8_t kChangeColours = 0x07;  // its argument starts with its own 16-bit size
// Argument bytes of commands 0x00 … 0x06.
constexpr int kArgumentBytes[7] = {0, 0, 0, 2, 2, 6, 4};
// More sequences than any unit has: a loop in the offsets ends the walk.
constexpr int kMaxSequences = 64;
constexpr int kReadSectors = 64;

size_t BigEndian16(const uint8_t* p) { return static_cast<size_t>(p[0]) << 8 | p[1]; }

}  // namespace

// Bytes 2–3 give the offset of the first control sequence. Each sequence begins with a 2-byte
// delay and the 2-byte offset of the next sequence, and its commands start 4 bytes in. If bytes
// 2–3 hold 0x00F0, the next offset is read at 0xF2 and commands from 0xF4. An argument that runs
// past `size` ends the command loop.
bool SubpictureUnitIsForced(const uint8_t* spu, size_t size) {
  if (size < 4) return false;
  size_t at = BigEndian16(spu + 2);
  for (int sequence = 0; sequence < kMaxSequences && at + 4 <= size; ++sequence) {
    const size_t next = BigEndian16(spu + at + 2);
    size_t p = at + 4;
    while (p < size) {
      const uint8_t command = spu[p++];
      if (command == kForcedStart) return true;
      if (command == kEndOfSequence) break;
      if (command < kChangeColours) {
        p += kArgumentBytes[command];
      } else if (command == kChangeColours && p + 2 <= size) {
        p += std::max<size_t>(BigEndian16(spu + p), 2);
      } else {
        return false;  // no command a unit can hold: the rest is not trusted
      }
    }
    if (next <= at) break;  // the last sequence points at itself
    at = next;
  }
  return false;
}

// A packet with a time stamp starts a new unit of its stream and drops any unfinished bytes;
// packets before it are ignored. The unit's first two bytes give its size: 0x0800 waits for 2048
// bytes, and anything past that is discarded with the unit.
void ForcedCaptionFinder::Take(const SubpicturePacket& packet) {
  Unit& unit = units_[packet.stream & 31];
  if (packet.timed) {
    unit.open = true;
    unit.bytes.clear();
  }
  if (!unit.open) return;
  unit.bytes.insert(unit.bytes.end(), packet.data, packet.data + packet.size);
  if (unit.bytes.size() < 2) return;
  const size_t size = BigEndian16(unit.bytes.data());
  if (unit.bytes.size() < size) return;
  if (SubpictureUnitIsForced(unit.bytes.data(), size)) forced_ |= 1u << (packet.stream & 31);
  unit.open = false;
  unit.bytes.clear();
}

void ForcedCaptionFinder::Jump() {
  for (Unit& unit : units_) {
    unit.open = false;
    unit.bytes.clear();
  }
}

ForcedCaptionScan ScanForcedCaptions(dvd_file_t* vobs, const TitleLayout& layout) {
  std::vector<Cell> cells;
  for (const auto& chapter : layout.chapters) cells.insert(cells.end(), chapter.begin(), chapter.end());
  int64_t total = 0;
  for (const Cell& cell : cells) total += cell.count;
  // A title of 100000 sectors gets 32 windows of 4096 / 32 = 128 sectors, with window 1 starting
  // at 100000 * 1 / 32 = 3125. A title of at most 4096 sectors is one window over all of it; an
  // empty one reads nothing.
  const int windows = total <= kForcedScanSectors ? 1 : kForcedScanWindows;
  const int64_t windowSectors = total <= kForcedScanSectors ? total : kForcedScanSectors / kForcedScanWindows;

  ForcedCaptionFinder finder;
  std::vector<uint8_t> buffer(static_cast<size_t>(kReadSectors) * kSectorSize);
  for (int w = 0; w < windows; ++w) {
    finder.Jump();
    // The window's sectors counted through the title's cells, which need not
    // follow each other in the VOB files.
    int64_t sector = total * w / windows;
    int64_t left = windowSectors;
    size_t c = 0;
    while (c < cells.size() && sector >= cells[c].count) sector -= cells[c++].count;
    for (; c < cells.size() && left > 0; ++c, sector = 0) {
      if (c > 0 && cells[c].first != cells[c - 1].first + cells[c - 1].count) finder.Jump();
      while (sector < cells[c].count && left > 0) {
        const int count = static_cast<int>(std::min<int64_t>({kReadSectors, cells[c].count - sector, left}));
        const ssize_t got = DVDReadBlocks(vobs, static_cast<int>(cells[c].first + sector), count, buffer.data());
        // A failed or short read parses only the sectors returned and counts as a jump. The
        // missing sectors are still counted as read, so the window moves on.
        for (ssize_t i = 0; i < std::clamp<ssize_t>(got, 0, count); ++i)
          for (const SubpicturePacket& packet : SubpicturePackets(buffer.data() + i * kSectorSize)) finder.Take(packet);
        if (got != count) finder.Jump();
        sector += count;
        left -= count;
      }
    }
  }
  uint32_t listed = 0;
  for (int i = 0; i < layout.info.SubtitleCount; ++i) listed |= 1u << ((layout.info.Subtitles[i].StreamId - 0x20) & 31);
  return {finder.ForcedStreams() & listed, windows == 1};
}

void FindForcedCaptions(dvd_reader_t* dvd, TitleLayout& layout) {
  if (layout.info.SubtitleCount == 0) return;
  FileHandle vobs(DVDOpenFile(dvd, layout.titleSet, DVD_READ_TITLE_VOBS));
  if (vobs) layout.info.ForcedSubtitleStreams |= ScanForcedCaptions(vobs.get(), layout).streams;
}

}  // namespace kx::dvddec
