#include "engine/setup/chapter_list.h"

namespace kx {

AVChapter* AppendChapter(AVFormatContext& ctx, int64_t id, AVRational timeBase, int64_t start, int64_t end) {
  auto* grown = static_cast<AVChapter**>(av_realloc_array(ctx.chapters, ctx.nb_chapters + 1, sizeof(AVChapter*)));
  if (grown == nullptr) return nullptr;
  ctx.chapters = grown;
  auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
  if (chapter == nullptr) return nullptr;
  chapter->id = id;
  chapter->time_base = timeBase;
  chapter->start = start;
  chapter->end = end;
  ctx.chapters[ctx.nb_chapters++] = chapter;
  return chapter;
}

}  // namespace kx
