#pragma once
// The texts of one title list row, as the disc opening puts them there.
#include <array>
#include <string>

#include "dvddec/dvddec_api.h"

namespace kx {

// Columns of the title list in report view.
enum TitleColumn {
  colSource,
  colDuration,
  colTrimLength,
  colFrameSize,
  colVideoFormat,
  colFeature,
  colProgress,
  kTitleColumnCount
};

// Their captions; each column is as wide as its caption and texts need.
extern const std::array<const char*, kTitleColumnCount> kTitleColumnCaptions;

// Whole seconds as H:MM:SS, truncated; negative counts as 0 (5025.9 -> "1:23:45").
std::string DurationText(double seconds);

// "DVD Title " + (titleIndex + 1), then the duration (twice: the trim length
// starts as the whole title), frame size and video format, each after three
// spaces; the feature and progress cells start empty.
std::array<std::string, kTitleColumnCount> TitleRowTexts(int titleIndex, const TDVDTitleInfo& info);

// The feature cell of a title of `role` (DVD_TITLE_*): "Main feature" or
// "Decoy: " and the reason after three spaces, or nothing.
std::string FeatureText(int role, const std::string& reason);

// An entry of the audio or subtitle list: the stream id in decimal, two
// spaces and the stream's description; a subtitle stream of `title` that
// carries forced captions ends with kForcedCaptionsMark.
inline constexpr char kForcedCaptionsMark[] = " (forced captions)";
std::string StreamEntryText(const TDVDAudioInfo& stream);
std::string StreamEntryText(const TDVDTitleInfo& title, const TDVDSubtitleInfo& stream);

}  // namespace kx
