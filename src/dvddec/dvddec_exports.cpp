// The plug-in's C entry points. The program calls DVDInitialize, DVDEnumTitle,
// DVDGetTitle and DVDSetParam on its main thread; readers are opened there too
// but read on worker threads. The disc last enumerated and the parameters last
// set are process-wide and guarded by one mutex; a reader copies what it needs
// when it opens and shares nothing afterwards.
#include <algorithm>
#include <cstring>
#include <string>
#include <mutex>
#include <optional>
#include <vector>

#include "dvddec/disc_layout.h"
#include "dvddec/disc_presence.h"
#include "dvddec/dvddec_api.h"
#include "dvddec/forced_captions.h"
#include "dvddec/ifo_check.h"
#include "dvddec/plugin_log.h"
#include "dvddec/title_reader.h"
#include "dvddec/title_roles.h"

// Opaque handle given to the program. Only DVDReaderOpen makes it, always around a non-null
// TitleReader, which the reader calls below dereference without checking. DVDReaderClose deletes
// it together with its TitleReader.
struct DVDReader {
  std::unique_ptr<kx::dvddec::TitleReader> reader;
};

namespace {

// Results of the last DVDEnumTitle and parameters of the last DVDSetParam. Every entry point
// touches them only while holding `mutex`. DVDEnumTitle replaces titles, verdicts and discProblem
// together, so verdicts[i] belongs to titles[i].
struct PlugInState {
  std::mutex mutex;
  std::vector<kx::dvddec::DiscTitle> titles;  // of the disc last enumerated
  std::vector<kx::dvddec::TitleVerdict> verdicts;  // one per title
  std::string discProblem;                    // why it has no titles
  // Before any DVDSetParam, a reader opens title 0 from its first chapter up to chapter 99, which
  // the header's rule turns into the last chapter when the title has fewer. It uses audio 0, no
  // subtitles and only the chosen streams.
  TDVDParam param{0, 0, 99, 0, 0, 2, 0};
};

// A function-local static, built on the first call, so the mutex exists before any entry point
// locks it.
PlugInState& State() {
  static PlugInState state;
  return state;
}

// Copies `text`, cut to size - 1 bytes and ended by a zero byte, into
// `buffer`; answers its whole length.
int CopyText(const std::string& text, char* buffer, int size) {
  // The answer is the full length even when cut, so a caller can compare it with `size` and ask
  // again. For example, "abcdef" into size 4 writes "abc" and a zero byte and answers 6. A null
  // buffer or a size of 0 writes nothing and only gives the length.
  if (buffer && size > 0) {
    const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace

extern "C" {

int DVDInitialize(const char* init) { return init && std::strcmp(init, DVDDEC_INIT_STRING) == 0; }

// The slow work (checking the IFO files, opening the disc and scanning each title for forced
// captions) runs without the lock; only the swap of results at the end holds it. A failed disc
// clears the previous titles, so DVDGetTitle then answers 0 for every index.
int DVDEnumTitle(const char* drive) {
  using namespace kx::dvddec;
  std::optional<std::vector<DiscTitle>> titles;
  std::string problem = "No disc was named";
  DiscHandle dvd;
  if (drive) titles = ReadCheckedDisc(drive, dvd, problem);
  if (titles) {
    problem.clear();
    for (size_t i = 0; i < titles->size(); ++i) {
      // A title without a layout was refused but keeps its slot, so indexes still match the disc's
      // titles; its number in the log is 1-based.
      if ((*titles)[i].layout)
        FindForcedCaptions(dvd.get(), *(*titles)[i].layout);
      else
        Log(DVDDEC_LOG_WARNING, "title " + std::to_string(i + 1) + " skipped: " + (*titles)[i].problem);
    }
  } else {
    Log(DVDDEC_LOG_WARNING, std::string("\"") + (drive ? drive : "") + "\": " + problem);
  }
  PlugInState& state = State();
  std::lock_guard lock(state.mutex);
  state.titles = titles ? std::move(*titles) : std::vector<DiscTitle>();
  state.verdicts = JudgeTitles(state.titles);
  state.discProblem = problem;
  return static_cast<int>(state.titles.size());
}

int DVDGetProblem(int index, char* text, int size) {
  PlugInState& state = State();
  std::lock_guard lock(state.mutex);
  std::string problem;
  if (index < 0)
    problem = state.discProblem;
  else if (static_cast<size_t>(index) < state.titles.size())
    problem = state.titles[index].problem;
  return CopyText(problem, text, size);
}

int DVDGetTitleRole(int index, char* reason, int size) {
  PlugInState& state = State();
  std::lock_guard lock(state.mutex);
  kx::dvddec::TitleVerdict verdict;
  if (index >= 0 && static_cast<size_t>(index) < state.verdicts.size()) verdict = state.verdicts[index];
  CopyText(verdict.reason, reason, size);
  return verdict.role;
}

int DVDGetTitle(int index, TDVDTitleInfo* info) {
  PlugInState& state = State();
  std::lock_guard lock(state.mutex);
  if (!info || index < 0 || static_cast<size_t>(index) >= state.titles.size()) return 0;
  const auto& title = state.titles[index];
  if (!title.layout) return 0;
  *info = title.layout->info;
  return 1;
}

int DVDSetParam(const TDVDParam* param) {
  if (!param) return 0;
  PlugInState& state = State();
  std::lock_guard lock(state.mutex);
  state.param = *param;
  return 1;
}

const char* DVDGetLibVersion(void) { return DVDDEC_INIT_STRING; }

// The parameters are copied under the lock and the title is opened outside it. A later DVDSetParam
// does not change an open reader, and a slow open does not block the main thread's calls.
DVDReader* DVDReaderOpen(const char* drive) {
  if (!drive) return nullptr;
  TDVDParam param;
  {
    PlugInState& state = State();
    std::lock_guard lock(state.mutex);
    param = state.param;
  }
  auto reader = kx::dvddec::TitleReader::Open(drive, param);
  return reader ? new DVDReader{std::move(reader)} : nullptr;
}

int DVDReaderRead(DVDReader* reader, uint8_t* buffer, int size) {
  if (!reader || !buffer || size < 0) return DVDREADER_EINVAL;
  return reader->reader->Read(buffer, size);
}

int64_t DVDReaderSeek(DVDReader* reader, int64_t offset, int whence) {
  return reader ? reader->reader->Seek(offset, whence) : int64_t{DVDREADER_EINVAL};
}

int64_t DVDReaderSize(DVDReader* reader) { return reader ? reader->reader->Size() : int64_t{DVDREADER_EINVAL}; }

void DVDReaderPalette(DVDReader* reader, uint32_t palette[16]) {
  if (!reader || !palette) return;
  std::memcpy(palette, reader->reader->Palette().data(), 16 * sizeof(uint32_t));
}

int64_t DVDReaderBadSectors(DVDReader* reader) { return reader ? reader->reader->BadSectors() : 0; }

// Answers the full count even when `capacity` is smaller, so a call with null marks can size the
// array first. A capacity of zero or less copies nothing.
int DVDReaderChapters(DVDReader* reader, TDVDChapterMark* marks, int capacity) {
  if (!reader) return 0;
  const auto& chapters = reader->reader->Chapters();
  const int count = static_cast<int>(chapters.size());
  if (marks)
    for (int i = 0; i < std::min(count, capacity); ++i) marks[i] = chapters[i];
  return count;
}

int DVDReaderForcedCaptionsOnly(DVDReader* reader) { return reader && reader->reader->ForcedCaptionsOnly() ? 1 : 0; }

int DVDReaderTitleInfo(DVDReader* reader, TDVDTitleInfo* info) {
  if (!reader || !info) return 0;
  *info = reader->reader->TitleInfo();
  return 1;
}

void DVDReaderClose(DVDReader* reader) { delete reader; }

void DVDSetLogCallback(DVDLogCallback callback) { kx::dvddec::SetLogCallback(callback); }

int DVDDiscPresent(const char* drive) { return drive && kx::dvddec::DiscPresent(drive) ? 1 : 0; }

}  // extern "C"
