#pragma once
// One open "opendvd:" stream: the chosen chapters of one title as a seekable
// run of filtered 2048-byte sectors on one continuous clock. Each reader owns
// its own libdvdread handles, so readers on different threads never share
// state; one reader is used by one thread at a time.
//
// Cells authored as separate program streams restart their clocks (or jump)
// where they meet. The program chain says how long each cell plays, so every
// cell's time stamps are moved to where the cell begins in the title: the
// first cell keeps its own, each later one continues where the one before it
// ends. Demuxers, seeking and the engine then see one title without gaps or
// overlaps, and most discs (one clock throughout) are left untouched.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dvddec/disc_layout.h"
#include "dvddec/dvdread_handles.h"
#include "dvddec/packet_filter.h"

namespace kx::dvddec {

class TitleReader {
 public:
  // Null, with the reason logged, when the disc, title or chapter range of
  // `param` cannot be served.
  static std::unique_ptr<TitleReader> Open(const std::string& drive, const TDVDParam& param);
  ~TitleReader();

  // Bytes read, DVDREADER_EOF or DVDREADER_EIO (sticky: the disc is gone).
  int Read(uint8_t* buffer, int size);
  int64_t Seek(int64_t offset, int whence);
  int64_t Size() const { return totalSectors_ * kSectorSize; }
  const std::array<uint32_t, 16>& Palette() const { return palette_; }
  // Distinct bad sectors met so far, however often the demuxer re-read them.
  int64_t BadSectors() const { return static_cast<int64_t>(badSectors_.size()); }
  // The delivered chapters with their times on the stream's clock.
  const std::vector<TDVDChapterMark>& Chapters() const { return chapters_; }
  // The subpicture stream delivered is there for its forced captions only.
  bool ForcedCaptionsOnly() const { return forcedCaptionsOnly_; }
  // The record of the title the reader delivers.
  const TDVDTitleInfo& TitleInfo() const { return info_; }

 private:
  TitleReader() = default;

  // Reads `count` stream sectors from `sector` on into `out` and filters them;
  // all lie in one cell. False when the disc went away.
  bool ReadSectors(int64_t sector, int count, uint8_t* out);
  void MarkBad(int64_t sector, uint8_t* data);
  // Index of the cell holding stream sector `sector`.
  size_t CellOf(int64_t sector) const;
  // Sectors from `sector` to the end of its cell, at most `limit`.
  int RunLength(int64_t sector, int limit) const;
  bool FillBuffer();
  // The start time of cell `c`'s first video unit, from its navigation sector.
  std::optional<int64_t> CellStartTime(size_t c);
  // Ticks added to cell `c`'s time stamps; found when the cell is first read.
  int64_t ClockShift(size_t c);

  std::string drive_;
  DiscHandle dvd_;
  FileHandle vobs_;
  std::vector<Cell> cells_;
  std::vector<int64_t> cellStart_;      // stream sector where each cell begins
  std::vector<int64_t> cellTitleTime_;  // ticks of the title played before each cell
  std::vector<std::optional<int64_t>> clockShift_;
  std::optional<int64_t> clockBase_;  // the first cell's start time: the title's 0
  std::vector<TDVDChapterMark> chapters_;
  int64_t totalSectors_ = 0;
  TDVDTitleInfo info_{};
  StreamChoice choice_;
  bool forcedCaptionsOnly_ = false;
  std::array<uint32_t, 16> palette_{};

  int64_t position_ = 0;  // bytes
  std::vector<uint8_t> buffer_;
  int64_t bufferSector_ = 0;  // stream sector of buffer_[0]
  int bufferSectors_ = 0;
  bool vanished_ = false;

  std::set<int64_t> badSectors_;  // stream sectors
};

}  // namespace kx::dvddec
