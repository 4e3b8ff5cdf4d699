#pragma once
// Subtitles as a text track in a profile's MP4 files: with "TextSubtitles=1"
// in its section of the format INI, a profile writes the chosen subtitle
// stream as a text track (mov_text, with the stream's language) that a
// player switches on and off, read from the DVD subpictures, instead of
// burning it into the picture. Other containers, profiles without the key
// and the forced captions of "Default" keep being burnt in as before.
// Main thread only (settings store).
#include "engine/options/option_records.h"
#include "profiles/output_options.h"

namespace kx {

inline constexpr char kTextSubtitlesKey[] = "TextSubtitles";

// Whether profile `code` asks for a text track and writes an MP4 file
// ("FileExt" mp4, m4v, mov, 3gp or 3g2).
bool ProfileWritesTextSubtitles(const ProfileIniFiles& ini, int code);

// Names the text subtitle encoder in `out` when the profile asks for one
// and the output has a picture and subtitles.
void ApplyTextSubtitles(const ProfileIniFiles& ini, int code, TOutputOptions& out);

}  // namespace kx
