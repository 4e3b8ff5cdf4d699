#include "dvddec/title_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dvddec/disc_presence.h"
#include "dvddec/forced_captions.h"
#include "dvddec/ifo_check.h"
#include "dvddec/plugin_log.h"

namespace kx::dvddec {
namespace {

// Sectors read per libdvdread call into the reader's own buffer.
constexpr int kChunkSectors = 64;

// The subpicture stream whose forced captions "Default" shows, as a player
// with subtitles switched off shows them: the stream in the sound's language
// found with forced captions, else the first stream found with them; -1 for
// none. Where the search only sampled a long title, the stream in the
// sound's language is taken even without a forced caption found in it:
// decoding only forced subpictures costs next to nothing, and a caption
// between the samples is not lost.
int ForcedCaptionStream(const TDVDTitleInfo& info, int audioId, bool sampled) {
  std::string language;
  for (int i = 0; i < info.AudioCount; ++i)
    if (info.Audio[i].StreamId == audioId) language.assign(info.Audio[i].LangCode, strnlen(info.Audio[i].LangCode, 4));
  const auto forced = [&](const TDVDSubtitleInfo& s) {
    return ((info.ForcedSubtitleStreams >> ((s.StreamId - 0x20) & 31)) & 1) != 0;
  };
  const auto spoken = [&](const TDVDSubtitleInfo& s) {
    return !language.empty() && language == std::string(s.LangCode, strnlen(s.LangCode, 4));
  };
  const TDVDSubtitleInfo* const begin = info.Subtitles;
  const TDVDSubtitleInfo* const end = info.Subtitles + info.SubtitleCount;
  const TDVDSubtitleInfo* found = std::find_if(begin, end, [&](const auto& s) { return spoken(s) && forced(s); });
  if (found == end) found = std::find_if(begin, end, forced);
  if (found == end && sampled) found = std::find_if(begin, end, spoken);
  return found != end ? found->StreamId : -1;
}

// An audio id that names no stream of the title means its first audio stream
// (the dialogs pass 128 without knowing the title); a subtitle id that names
// none, 0 ("Default") among them, means the forced captions a player shows.
StreamChoice ChooseStreams(const TDVDTitleInfo& info, const TDVDParam& param) {
  StreamChoice choice;
  for (int i = 0; i < info.AudioCount; ++i)
    if (info.Audio[i].StreamId == param.AudioId) choice.audioId = param.AudioId;
  if (choice.audioId < 0 && info.AudioCount > 0) choice.audioId = info.Audio[0].StreamId;
  for (int i = 0; i < info.SubtitleCount; ++i)
    if (info.Subtitles[i].StreamId == param.SubtitleId) choice.subtitleId = param.SubtitleId;
  choice.every = param.Streams == DVD_STREAMS_ALL;
  return choice;
}

}  // namespace

std::unique_ptr<TitleReader> TitleReader::Open(const std::string& drive, const TDVDParam& param) {
  std::string where = "\"" + drive + "\" title " + std::to_string(param.Title + 1);
  std::unique_ptr<TitleReader> reader(new TitleReader);
  reader->drive_ = drive;
  std::string problem;
  const std::optional<std::vector<DiscTitle>> titles = ReadCheckedDisc(drive, reader->dvd_, problem);
  if (!titles) {
    Log(DVDDEC_LOG_ERROR, "\"" + drive + "\": " + problem);
    return nullptr;
  }
  if (param.Title < 0 || static_cast<size_t>(param.Title) >= titles->size()) {
    Log(DVDDEC_LOG_ERROR, where + " does not exist");
    return nullptr;
  }
  const DiscTitle& title = (*titles)[param.Title];
  if (!title.layout) {
    Log(DVDDEC_LOG_ERROR, where + " is invalid: " + title.problem);
    return nullptr;
  }
  const TitleLayout& layout = *title.layout;
  int count = static_cast<int>(layout.chapters.size());
  int first = std::max(param.ChapterStart, 1);
  int last = param.ChapterEnd < 1 || param.ChapterEnd > count ? count : param.ChapterEnd;
  if (first > last) {
    Log(DVDDEC_LOG_ERROR, where + ": chapters " + std::to_string(param.ChapterStart) + " to " +
                              std::to_string(param.ChapterEnd) + " are not among its " + std::to_string(count));
    return nullptr;
  }
  reader->vobs_.reset(DVDOpenFile(reader->dvd_.get(), layout.titleSet, DVD_READ_TITLE_VOBS));
  if (!reader->vobs_) {
    Log(DVDDEC_LOG_ERROR, where + ": its video cannot be opened");
    return nullptr;
  }
  int64_t chaptersBefore = 0;  // ticks of the title before the first chapter delivered
  for (int k = 1; k < first; ++k)
    for (const Cell& cell : layout.chapters[k - 1]) chaptersBefore += cell.ticks;
  int64_t titleTime = 0;
  for (int k = first; k <= last; ++k) {
    TDVDChapterMark mark{k, 0, titleTime, 0, chaptersBefore + titleTime};
    for (const Cell& cell : layout.chapters[k - 1]) {
      reader->cellStart_.push_back(reader->totalSectors_);
      reader->cellTitleTime_.push_back(titleTime);
      reader->cells_.push_back(cell);
      reader->totalSectors_ += cell.count;
      titleTime += cell.ticks;
    }
    mark.End = titleTime;
    reader->chapters_.push_back(mark);
  }
  if (reader->cells_.empty()) {
    Log(DVDDEC_LOG_ERROR, where + ": the data of its chapters is missing");
    return nullptr;
  }
  reader->clockShift_.resize(reader->cells_.size());
  reader->clockBase_ = reader->CellStartTime(0);
  if (!reader->clockBase_)
    Log(DVDDEC_LOG_WARNING, where + ": its first cell has no start time; cells keep their own clocks");
  for (TDVDChapterMark& mark : reader->chapters_) {
    mark.Start += reader->clockBase_.value_or(0);
    mark.End += reader->clockBase_.value_or(0);
  }
  reader->info_ = layout.info;
  reader->choice_ = ChooseStreams(layout.info, param);
  // A copy of every stream carries each subpicture with its own forced flag.
  if (!reader->choice_.every && reader->choice_.subtitleId < 0 && layout.info.SubtitleCount > 0) {
    TDVDTitleInfo info = layout.info;
    const ForcedCaptionScan scan = ScanForcedCaptions(reader->vobs_.get(), layout);
    info.ForcedSubtitleStreams |= scan.streams;
    reader->choice_.subtitleId = ForcedCaptionStream(info, reader->choice_.audioId, !scan.whole);
    reader->forcedCaptionsOnly_ = reader->choice_.subtitleId >= 0;
  }
  reader->palette_ = layout.palette;
  reader->buffer_.resize(kChunkSectors * kSectorSize);
  return reader;
}

TitleReader::~TitleReader() {
  if (!badSectors_.empty())
    Log(DVDDEC_LOG_WARNING, "\"" + drive_ + "\": " + std::to_string(badSectors_.size()) +
                                " bad sectors were delivered as padding");
}

size_t TitleReader::CellOf(int64_t sector) const {
  auto next = std::upper_bound(cellStart_.begin(), cellStart_.end(), sector);
  return static_cast<size_t>(next - cellStart_.begin()) - 1;
}

int TitleReader::RunLength(int64_t sector, int limit) const {
  size_t c = CellOf(sector);
  int64_t left = cellStart_[c] + cells_[c].count - sector;
  return static_cast<int>(std::min<int64_t>(left, limit));
}

std::optional<int64_t> TitleReader::CellStartTime(size_t c) {
  // A cell begins with a video unit, and every unit with its navigation sector.
  std::array<uint8_t, kSectorSize> sector;
  if (DVDReadBlocks(vobs_.get(), static_cast<int>(cells_[c].first), 1, sector.data()) != 1) return std::nullopt;
  return NavigationStartTime(sector.data());
}

int64_t TitleReader::ClockShift(size_t c) {
  if (!clockShift_[c]) {
    std::optional<int64_t> start = clockBase_ ? CellStartTime(c) : std::nullopt;
    if (clockBase_ && !start)
      Log(DVDDEC_LOG_WARNING, "\"" + drive_ + "\": cell " + std::to_string(c + 1) +
                                  " of the stream has no start time; it keeps its own clock");
    clockShift_[c] = start ? *clockBase_ + cellTitleTime_[c] - *start : 0;
  }
  return *clockShift_[c];
}

// Bad-sector policy: a sector that cannot be read, or that is no valid pack,
// becomes a padding pack, is counted, and reading goes on. Discs with
// scratches or damaged images then still convert everything that is readable;
// the demuxer resynchronises at the next good pack. Only a medium that is gone
// ends the stream (DiscPresent decides).
bool TitleReader::ReadSectors(int64_t sector, int count, uint8_t* out) {
  size_t c = CellOf(sector);
  int vobSector = static_cast<int>(cells_[c].first + (sector - cellStart_[c]));
  ssize_t got = DVDReadBlocks(vobs_.get(), vobSector, count, out);
  got = std::clamp<ssize_t>(got, 0, count);
  for (int i = static_cast<int>(got); i < count; ++i) {
    // Retry one by one so that one bad sector costs one sector.
    if (DVDReadBlocks(vobs_.get(), vobSector + i, 1, out + i * kSectorSize) == 1) continue;
    if (!DiscPresent(drive_)) {
      Log(DVDDEC_LOG_ERROR, "\"" + drive_ + "\" is no longer readable; the stream ends");
      return false;
    }
    MarkBad(sector + i, out + i * kSectorSize);
  }
  const int64_t shift = ClockShift(c);
  for (int i = 0; i < count; ++i) {
    uint8_t* data = out + i * kSectorSize;
    if (FilterSector(data, choice_, shift) == SectorCheck::kInvalid) MarkBad(sector + i, data);
  }
  return true;
}

void TitleReader::MarkBad(int64_t sector, uint8_t* data) {
  MakePaddingSector(data);
  // One line per run of bad sectors, at its first sector.
  if (badSectors_.insert(sector).second && !badSectors_.contains(sector - 1))
    Log(DVDDEC_LOG_WARNING, "\"" + drive_ + "\": sector " + std::to_string(sector) +
                                " of the stream is unreadable; bad sectors are delivered as padding");
}

bool TitleReader::FillBuffer() {
  int64_t sector = position_ / kSectorSize;
  int count = RunLength(sector, kChunkSectors);
  if (!ReadSectors(sector, count, buffer_.data())) return false;
  bufferSector_ = sector;
  bufferSectors_ = count;
  return true;
}

int TitleReader::Read(uint8_t* buffer, int size) {
  if (vanished_) return DVDREADER_EIO;
  int done = 0;
  while (done < size && position_ < Size()) {
    int64_t sector = position_ / kSectorSize;
    int64_t offset = position_ % kSectorSize;
    int wholeSectors = (size - done) / kSectorSize;
    bool buffered = sector >= bufferSector_ && sector < bufferSector_ + bufferSectors_;
    if (offset == 0 && wholeSectors > 0 && !buffered) {
      // Whole sectors go straight into the caller's buffer: one copy less.
      int count = RunLength(sector, wholeSectors);
      if (!ReadSectors(sector, count, buffer + done)) {
        vanished_ = true;
        break;
      }
      done += count * kSectorSize;
      position_ += static_cast<int64_t>(count) * kSectorSize;
      continue;
    }
    if (!buffered && !FillBuffer()) {
      vanished_ = true;
      break;
    }
    int64_t inBuffer = position_ - bufferSector_ * kSectorSize;
    int64_t available = static_cast<int64_t>(bufferSectors_) * kSectorSize - inBuffer;
    int take = static_cast<int>(std::min<int64_t>(available, size - done));
    std::memcpy(buffer + done, buffer_.data() + inBuffer, take);
    done += take;
    position_ += take;
  }
  if (done > 0) return done;
  return vanished_ ? DVDREADER_EIO : DVDREADER_EOF;
}

int64_t TitleReader::Seek(int64_t offset, int whence) {
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : whence == SEEK_END ? Size() : -1;
  if (base < 0 || offset > Size() - base || base + offset < 0) return DVDREADER_EINVAL;
  position_ = base + offset;
  return position_;
}

}  // namespace kx::dvddec
