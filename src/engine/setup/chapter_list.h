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

// Chapters kept off a context until its trailer. Only then is it known where
// the picture ends (a program chain may claim more than its cells hold, a
// run may stop early), and MP4 muxers take chapters that appear by the
// trailer as they take those of the header.
class THeldChapters {
 public:
  THeldChapters() = default;
  THeldChapters(const THeldChapters&) = delete;
  THeldChapters& operator=(const THeldChapters&) = delete;
  ~THeldChapters();

  // Moves the context's chapters here.
  void TakeFrom(AVFormatContext& ctx);
  // Gives them back ending at `endUs` (on the output's clock) at the latest;
  // those that begin there or later are left out.
  void ReturnTo(AVFormatContext& ctx, int64_t endUs);

 private:
  AVChapter** chapters_ = nullptr;
  unsigned count_ = 0;
};

// Whether the muxer writes chapters that appear by its trailer.
bool TakesChaptersAtTrailer(const AVOutputFormat& format);

}  // namespace kx
