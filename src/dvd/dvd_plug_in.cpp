/*
 * Loads the DVD plug-in with dlopen, binds its C entry points into one process-wide Module, and
 * forwards each call through Loaded(), which throws NotLoadedError until LoadDVDLib has succeeded.
 * LoadDVDLib binds and runs DVDInitialize before it binds the rest, and a failure at any step
 * closes the library and resets the Module. The decoding parameters are shared state: SetDVDParam
 * records them in g_lastParam, and OpenReader swaps in its own for a single open, both under
 * g_paramMutex.
 */
#include "dvd/dvd_plug_in.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/program_folder.h"

namespace kx::DVDPlugIn {
namespace {

// Every pointer stays null until LoadDVDLib fills it, and `loaded` is set only once all of them
// are bound, so no call goes through a partly bound Module.
struct Module {
  void* handle = nullptr;
  bool loaded = false;
  decltype(&DVDInitialize) initialize = nullptr;
  decltype(&DVDEnumTitle) enumTitle = nullptr;
  decltype(&DVDGetTitle) getTitle = nullptr;
  decltype(&DVDSetParam) setParam = nullptr;
  decltype(&DVDGetProblem) getProblem = nullptr;
  decltype(&DVDGetTitleRole) getTitleRole = nullptr;
  decltype(&DVDGetLibVersion) getLibVersion = nullptr;
  decltype(&DVDSetLogCallback) setLogCallback = nullptr;
  decltype(&DVDDiscPresent) discPresent = nullptr;
  ReaderCalls readers{};
};

Module g_module;

// Setting the plug-in's parameters and opening a reader with them is one
// step, so a reader opened on a worker never takes another title's.
std::mutex g_paramMutex;
// Read and written only while g_paramMutex is held.
TDVDParam g_lastParam{0, 0, 99, 0, 0, 2, 0};

// Looks `name` up in the open library and casts it to the pointer type of `target`. It returns
// false, leaving `target` null, when the symbol is missing.
template <typename Function>
bool Bind(Function& target, const char* name) {
  target = reinterpret_cast<Function>(dlsym(g_module.handle, name));
  return target != nullptr;
}

// The && chain stops at the first missing symbol. LoadDVDLib then resets the whole Module, so the
// pointers bound so far are cleared too.
bool BindAll() {
  ReaderCalls& r = g_module.readers;
  return Bind(g_module.enumTitle, "DVDEnumTitle") && Bind(g_module.getTitle, "DVDGetTitle") &&
         Bind(g_module.setParam, "DVDSetParam") && Bind(g_module.getProblem, "DVDGetProblem") &&
         Bind(g_module.getTitleRole, "DVDGetTitleRole") &&
         Bind(g_module.getLibVersion, "DVDGetLibVersion") &&
         Bind(g_module.setLogCallback, "DVDSetLogCallback") && Bind(g_module.discPresent, "DVDDiscPresent") &&
         Bind(r.open, "DVDReaderOpen") &&
         Bind(r.read, "DVDReaderRead") && Bind(r.seek, "DVDReaderSeek") && Bind(r.size, "DVDReaderSize") &&
         Bind(r.palette, "DVDReaderPalette") && Bind(r.badSectors, "DVDReaderBadSectors") &&
         Bind(r.chapters, "DVDReaderChapters") && Bind(r.forcedCaptionsOnly, "DVDReaderForcedCaptionsOnly") &&
         Bind(r.titleInfo, "DVDReaderTitleInfo") &&
         Bind(r.close, "DVDReaderClose");
}

const Module& Loaded() {
  if (!g_module.loaded) throw NotLoadedError();
  return g_module;
}

}  // namespace

std::string ProgramLibAVFolder() { return PlugInFolder(); }

bool LoadDVDLib(const std::string& folder) {
  if (g_module.loaded) return true;
  std::filesystem::path file = std::filesystem::path(folder) / kLibraryName;
  std::error_code error;
  // The folder's copy is used only when it exists as a regular file. Otherwise dlopen gets the
  // bare name and searches the system's library path. An error from is_regular_file counts as
  // absent and is not thrown.
  bool inFolder = !folder.empty() && std::filesystem::is_regular_file(file, error);
  // RTLD_NOW: a plug-in with unresolved symbols fails here, not mid-conversion.
  g_module.handle = dlopen(inFolder ? file.c_str() : kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!g_module.handle) return false;
  // DVDInitialize must be bound and must return non-zero before the other symbols are bound. &&
  // skips the later steps once one fails.
  bool ok = Bind(g_module.initialize, "DVDInitialize") && g_module.initialize(DVDDEC_INIT_STRING) != 0 && BindAll();
  if (!ok) {
    dlclose(g_module.handle);
    // Module{} nulls the handle and every pointer, so a later call starts from scratch.
    g_module = Module{};
    return false;
  }
  g_module.loaded = true;
  return true;
}

bool IsDVDLibLoaded() { return g_module.loaded; }

int EnumTitles(const std::string& drive) { return Loaded().enumTitle(drive.c_str()); }

// Takes two calls. The first, with no buffer, returns the text's length. The second writes into a
// string of that length and is told one byte more, for the terminating zero. A length of 0 skips
// the second call and returns empty.
std::string Problem(int index) {
  const Module& module = Loaded();
  std::string text(module.getProblem(index, nullptr, 0), '\0');
  if (!text.empty()) module.getProblem(index, text.data(), static_cast<int>(text.size()) + 1);
  return text;
}

// `reason` starts zero-filled, so it reads as empty when the plug-in writes nothing into it.
TitleRole RoleOf(int index) {
  char reason[256] = {};  // reasons are one short line
  const int role = Loaded().getTitleRole(index, reason, sizeof reason);
  return {role, reason};
}

bool DiscPresent(const std::string& drive) { return Loaded().discPresent(drive.c_str()) != 0; }

bool GetTitleInfo(int index, TDVDTitleInfo& info) {
  const Module& module = Loaded();
  std::memset(&info, 0, sizeof info);
  if (module.getTitle(index, &info) == 0) return false;
  // The record crosses a library boundary: callers index the arrays by these.
  info.AudioCount = std::clamp(info.AudioCount, 0, int{DVD_MAX_AUDIO});
  info.SubtitleCount = std::clamp(info.SubtitleCount, 0, int{DVD_MAX_SUBTITLES});
  // ChapterCount has no array to bound it, only a floor of 0.
  info.ChapterCount = std::max(info.ChapterCount, 0);
  return true;
}

// Hands the plug-in the stored copy in g_lastParam. It does so under the lock OpenReader holds, so
// the two never interleave.
void SetDVDParam(const TDVDParam& param) {
  const Module& module = Loaded();
  std::lock_guard lock(g_paramMutex);
  g_lastParam = param;
  module.setParam(&g_lastParam);
}

TDVDParam LastDVDParam() {
  std::lock_guard lock(g_paramMutex);
  return g_lastParam;
}

// Installs a copy of `param`, opens the reader, then reinstates g_lastParam, all under the lock.
// The main thread's choice is therefore unchanged afterwards, even when open returns null.
DVDReader* OpenReader(const std::string& drive, const TDVDParam& param) {
  const Module& module = Loaded();
  std::lock_guard lock(g_paramMutex);
  TDVDParam copy = param;
  module.setParam(&copy);
  DVDReader* reader = module.readers.open(drive.c_str());
  module.setParam(&g_lastParam);
  return reader;
}

// Codes 1 to 7 index kNames from zero: code 4 gives kNames[3], "AC3". A code of 0, 8 or a negative
// code gives "Unknown".
std::string StreamTypeName(int code) {
  static constexpr const char* kNames[] = {"MPEG-1", "MPEG-2", "MPA", "AC3", "DTS", "LPCM", "SUB"};
  return code >= 1 && code <= 7 ? kNames[code - 1] : "Unknown";
}

// strnlen stops at the field's size, so a Description with no zero byte is read as the whole field
// and never past it.
std::string DescriptionOf(const TDVDAudioInfo& audio) {
  return std::string(audio.Description, strnlen(audio.Description, sizeof audio.Description));
}

std::string DescriptionOf(const TDVDSubtitleInfo& subtitle) {
  return std::string(subtitle.Description, strnlen(subtitle.Description, sizeof subtitle.Description));
}

// Subpicture ids start at 0x20, so id 0x22 tests bit 2 of ForcedSubtitleStreams. Ids outside 0x20
// to 0x3F return false and never shift out of range.
bool CarriesForcedCaptions(const TDVDTitleInfo& title, const TDVDSubtitleInfo& subtitle) {
  const int number = subtitle.StreamId - 0x20;
  return number >= 0 && number < 32 && ((title.ForcedSubtitleStreams >> number) & 1) != 0;
}

void SetLogCallback(DVDLogCallback callback) { Loaded().setLogCallback(callback); }

const ReaderCalls& Readers() { return Loaded().readers; }

}  // namespace kx::DVDPlugIn
