/*
 * Next and End close the one held caption at the given time, clip it to the output window and
 * shift it to output time; Next then holds the new text.
 */
#include "engine/text_subtitles/caption_timeline.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace kx {

std::optional<TTimedCaption> TCaptionTimeline::Next(int64_t startUs, std::optional<int64_t> endUs, std::string text) {
  std::optional<TTimedCaption> done = Close(startUs);
  if (!text.empty()) held_ = TTimedCaption{startUs, std::max(endUs.value_or(INT64_MAX), startUs), std::move(text)};
  return done;
}

std::optional<TTimedCaption> TCaptionTimeline::End(int64_t lastUs) { return Close(lastUs); }

std::optional<TTimedCaption> TCaptionTimeline::Close(int64_t untilUs) {
  if (!held_) return std::nullopt;
  TTimedCaption caption = std::move(*held_);
  held_.reset();
  caption.startUs = std::max(caption.startUs, startUs_);
  caption.endUs = std::min({caption.endUs, untilUs, endUs_});
  // Example: with a window from 10 s, a held caption of 8 … 12 s and the next one at 11 s, the
  // result is 0 … 1 s.
  if (caption.endUs <= caption.startUs) return std::nullopt;
  caption.startUs -= startUs_;
  caption.endUs -= startUs_;
  return caption;
}

}  // namespace kx
