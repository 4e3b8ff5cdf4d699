#pragma once
// When each caption of a subtitle stream shows in the output. A subpicture
// shows from its start until its own end, or until the next subpicture
// starts, whichever comes first; one without an end of its own lasts until
// the next or until the output's end. An empty subpicture only ends the one
// before it. Captions are held until their end is known and come out in
// order, clipped to the output, none overlapping the next. Pure; the caller's
// thread.
#include <cstdint>
#include <optional>
#include <string>

namespace kx {

// A caption as the output carries it: µs from the output's start.
struct TTimedCaption {
  int64_t startUs = 0;
  int64_t endUs = 0;
  std::string text;
  bool operator==(const TTimedCaption&) const = default;
};

class TCaptionTimeline {
 public:
  // `startUs` … `endUs` of the input's time line is what the output holds
  // (endUs INT64_MAX: to the end); output times count from `startUs`.
  TCaptionTimeline(int64_t startUs, int64_t endUs) : startUs_(startUs), endUs_(endUs) {}

  // The next subpicture, on the input's time line: its text (empty: it
  // clears the screen) and its end (nothing: until the next one). Answers
  // the caption before it, now complete, when that shows in the output.
  std::optional<TTimedCaption> Next(int64_t startUs, std::optional<int64_t> endUs, std::string text);
  // The input ended at `lastUs`: the caption still held, if it shows.
  std::optional<TTimedCaption> End(int64_t lastUs);

 private:
  std::optional<TTimedCaption> Close(int64_t untilUs);

  int64_t startUs_;
  int64_t endUs_;
  std::optional<TTimedCaption> held_;  // on the input's time line; endUs INT64_MAX while open
};

}  // namespace kx
