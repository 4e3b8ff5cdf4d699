#pragma once
// Finding a title's black bars from pictures sampled across it. Any thread;
// blocks while it reads and decodes (a few pictures, each after a seek).
#include <optional>
#include <string>

#include "dvddec/dvddec_api.h"
#include "engine/analysis/black_bars.h"

namespace kx {

// Pictures sampled, spread evenly between the title's first and last
// kEdgeSkipUs (openings and end credits are no guide to the bars).
inline constexpr int kBarSamples = 12;
inline constexpr std::int64_t kEdgeSkipUs = 2'000'000;

struct BarSearch {
  std::optional<BarMargins> bars;  // even pixels of the stored picture
  std::string problem;             // why none were found
};

// The steady black bars of input `name` (opened like every engine input;
// `dvdParam` picks the title of an "opendvd:" name).
BarSearch FindBlackBars(const std::string& name, const TDVDParam* dvdParam);

}  // namespace kx
