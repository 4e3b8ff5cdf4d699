#pragma once
// Time stamps in microseconds as the whole seconds the windows and texts
// show: a position's second (truncated, as watermark items are timed) or a
// length to the nearest second (as the players' labels show it).
#include <cmath>
#include <cstdint>

namespace kx {

inline constexpr std::int64_t kMicrosPerSecond = 1000000;

// The second a time stamp lies in (toward zero).
constexpr std::int64_t WholeSecondsOf(std::int64_t us) { return us / kMicrosPerSecond; }

// To the nearest second.
inline std::int64_t RoundedSecondsOf(std::int64_t us) { return std::llround(static_cast<double>(us) / kMicrosPerSecond); }

}  // namespace kx
