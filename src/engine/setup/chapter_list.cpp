/*
 * Keeps a format context's chapter array in libavutil memory, so the context can free the chapters
 * as its own. AppendChapter grows the array by one zeroed chapter. THeldChapters swaps the whole
 * array off a context, and ReturnTo later hands back the survivors, freeing the ones it drops. The
 * destructor frees whatever it still holds. TakeFrom must come before ReturnTo, and ReturnTo
 * leaves the holder empty.
 */
#include "engine/setup/chapter_list.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kx {
namespace {

// av_freep takes the slot by reference, so the array entry is nulled as well.
void FreeChapter(AVChapter*& chapter) {
  av_dict_free(&chapter->metadata);
  av_freep(&chapter);
}

}  // namespace

AVChapter* AppendChapter(AVFormatContext& ctx, int64_t id, AVRational timeBase, int64_t start, int64_t end) {
  // The array is grown first, so a failure leaves ctx untouched. On success the old pointer may be
  // invalid, so it is replaced at once.
  auto* grown = static_cast<AVChapter**>(av_realloc_array(ctx.chapters, ctx.nb_chapters + 1, sizeof(AVChapter*)));
  if (grown == nullptr) return nullptr;
  ctx.chapters = grown;
  auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
  // A failure here leaves a larger array but the same nb_chapters, so the context still sees the
  // same chapters.
  if (chapter == nullptr) return nullptr;
  chapter->id = id;
  chapter->time_base = timeBase;
  chapter->start = start;
  chapter->end = end;
  ctx.chapters[ctx.nb_chapters++] = chapter;
  return chapter;
}

THeldChapters::~THeldChapters() {
  for (unsigned i = 0; i < count_; ++i) FreeChapter(chapters_[i]);
  av_freep(&chapters_);
}

void THeldChapters::TakeFrom(AVFormatContext& ctx) {
  std::swap(chapters_, ctx.chapters);
  std::swap(count_, ctx.nb_chapters);
}

void THeldChapters::ReturnTo(AVFormatContext& ctx, int64_t endUs) {
  if (chapters_ == nullptr) return;
  unsigned kept = 0;
  for (unsigned i = 0; i < count_; ++i) {
    AVChapter*& chapter = chapters_[i];
    // With endUs 90,000,000 and time base 1/1000, end is 90,000: a chapter starting at 95,000 is
    // freed, and one spanning 60,000–120,000 is cut to 90,000.
    const int64_t end = av_rescale_q(endUs, AV_TIME_BASE_Q, chapter->time_base);
    if (chapter->start >= end) {
      FreeChapter(chapter);
      continue;
    }
    chapter->end = std::min(chapter->end, end);
    // Compacts the survivors in place, keeping their order.
    chapters_[kept++] = chapter;
  }
  // The context took no chapters of its own meanwhile: the muxer only reads them.
  ctx.chapters = std::exchange(chapters_, nullptr);
  ctx.nb_chapters = kept;
  // Zero here means the destructor frees nothing the context now owns.
  count_ = 0;
}

bool TakesChaptersAtTrailer(const AVOutputFormat& format) {
  const std::string_view name = format.name;
  return name == "mp4" || name == "mov" || name == "ipod";
}

}  // namespace kx
