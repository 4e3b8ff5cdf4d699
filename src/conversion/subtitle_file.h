#pragma once
// The SubRip (.srt) file beside an output: with the preference "Write
// subtitles as .srt files" (section "settings", off by default) or
// kestrix-cli --srt, a title whose subtitle stream is chosen also gets its
// captions, read as text, in a file named as its output with ".srt"
// ("DVD Title 1_(new).mp4" and "DVD Title 1_(new).srt"), so players pick it
// up. The pair's name is reserved together and the .srt is written under
// ".srt.part" like its output, so neither replaces a file; the .srt is
// renamed and removed with its output. No Qt.
#include <string>

#include "app/title_job.h"

namespace kx {

inline constexpr char kSubtitleFileKey[] = "writeSrtFiles";
inline constexpr char kSubtitleFileExtension[] = ".srt";

bool ReadWriteSubtitleFiles(const std::string& settingsIni);
// Raises SettingsError.
void StoreWriteSubtitleFiles(const std::string& settingsIni, bool write);

// Whether the title gets a SubRip file: the preference is on and a stream
// is chosen (not "Default", whose forced captions are burnt in).
bool WantsSubtitleFile(const std::string& settingsIni, const TlvFilesRecord& rec);

// The SubRip file that goes with `output`: its name with ".srt" for its extension.
std::string SubtitleFileOf(const std::string& output);

}  // namespace kx
