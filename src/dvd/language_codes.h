#pragma once
// Languages as output files carry them: discs name a track's language with
// a two-letter ISO 639-1 code, containers (and FFmpeg's "language" tag) want
// the three-letter ISO 639-2/B code. No Qt.
#include <string>

namespace kx {

// "en" -> "eng", "fr" -> "fre", "de" -> "ger"; empty for an empty or
// unknown code, so the track keeps "und" rather than a made-up language.
std::string OutputLanguageCode(const std::string& discCode);

}  // namespace kx
