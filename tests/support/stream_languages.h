#pragma once
// The "language" tag a player shows for a media file's tracks.
#include <string>

extern "C" {
#include <libavutil/avutil.h>
}

namespace kx::test {

// The language of the first stream of `type` in the file at `path`; empty
// when the stream has none, "<no stream>" when the file has no such stream.
// Throws std::runtime_error when the file cannot be opened.
std::string StreamLanguage(const std::string& path, AVMediaType type);

}  // namespace kx::test
