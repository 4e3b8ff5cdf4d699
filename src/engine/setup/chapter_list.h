#pragma once
// Chapters of a format context, added the way a demuxer adds them: the
// context owns each chapter and frees it with itself.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kx {

// Appends a chapter from `start` to `end` (in `timeBase`); null when memory
// runs out, and the context is left as it was.
AVChapter* AppendChapter(AVFormatContext& ctx, int64_t id, AVRational timeBase, int64_t start, int64_t end);

}  // namespace kx
