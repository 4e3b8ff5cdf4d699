#pragma once
// The module DVDPlugIn: binds LibAV/libdvddec.so at run time and offers a thin
// layer over its C interface. All calls but OpenReader are made on the main
// thread; once loaded, the library stays loaded for the rest of the process,
// so the entry points may then be used by readers on any thread.
#include <stdexcept>
#include <string>

#include "dvddec/dvddec_api.h"
#include "dvddec/title_role_api.h"

namespace kx::DVDPlugIn {

inline constexpr const char* kLibraryName = "libdvddec.so";
inline constexpr const char* kNotLoadedText = "DVD plug-in library is not loaded.";

// Raised by the operations below when they are called before a successful load.
class NotLoadedError : public std::logic_error {
 public:
  NotLoadedError() : std::logic_error(kNotLoadedText) {}
};

// The program's LibAV folder, in the build tree or where an install put it.
std::string ProgramLibAVFolder();

// Loads and initialises the plug-in from `folder` (by its bare name through the
// system's search order when `folder` is empty or lacks the file). True at once
// when already loaded. A failed load clears everything; a later call retries.
bool LoadDVDLib(const std::string& folder);
bool IsDVDLibLoaded();

// Number of titles of the disc (device, ISO image or VIDEO_TS folder); < 1
// when it is no readable DVD.
int EnumTitles(const std::string& drive);
// Whether `drive` holds a medium; an optical drive answers by its status.
bool DiscPresent(const std::string& drive);
// Zero-fills `info`, then asks the plug-in for title `index` of the disc last
// enumerated. The counts in a filled record are within their arrays.
bool GetTitleInfo(int index, TDVDTitleInfo& info);
// Why the disc last enumerated has no titles (index -1) or why its title
// `index` was found invalid; empty when the plug-in knows no reason.
std::string Problem(int index);
// What title `index` of the disc last enumerated is (DVD_TITLE_*), and why a
// decoy is one.
struct TitleRole {
  int Role = DVD_TITLE_ORDINARY;
  std::string Reason;
};
TitleRole RoleOf(int index);
// Hands a copy of `param` to the plug-in for the next reader.
void SetDVDParam(const TDVDParam& param);
// What the last SetDVDParam handed over (the plug-in's defaults before one).
TDVDParam LastDVDParam();
// A reader of `param`'s title, chapters and streams; the parameters of
// SetDVDParam stay what they were for the readers after it. Any thread: a
// task opens its title when it starts. Null when the plug-in refuses.
DVDReader* OpenReader(const std::string& drive, const TDVDParam& param);
std::string StreamTypeName(int code);
// A stream's Description: up to its zero byte or the whole 64-byte field.
std::string DescriptionOf(const TDVDAudioInfo& audio);
std::string DescriptionOf(const TDVDSubtitleInfo& subtitle);
// Whether the plug-in found forced captions in `subtitle`, a stream of `title`.
bool CarriesForcedCaptions(const TDVDTitleInfo& title, const TDVDSubtitleInfo& subtitle);
// Where the plug-in's messages go; the default is standard error.
void SetLogCallback(DVDLogCallback callback);

// The bound stream interface, for TitleStream.
struct ReaderCalls {
  decltype(&DVDReaderOpen) open;
  decltype(&DVDReaderRead) read;
  decltype(&DVDReaderSeek) seek;
  decltype(&DVDReaderSize) size;
  decltype(&DVDReaderPalette) palette;
  decltype(&DVDReaderBadSectors) badSectors;
  decltype(&DVDReaderChapters) chapters;
  decltype(&DVDReaderForcedCaptionsOnly) forcedCaptionsOnly;
  decltype(&DVDReaderTitleInfo) titleInfo;
  decltype(&DVDReaderClose) close;
};
const ReaderCalls& Readers();

}  // namespace kx::DVDPlugIn
