/*
 * Parses typed times into whole seconds and turns a confirmed range of seconds into the job
 * record's trim fields, keeping no state between calls.
 */
#include "edit/trim_range.h"
#include "base/time_units.h"

#include <sstream>

namespace kx {

namespace {
}

// Reads up to three non-negative integers joined by colons and folds them base 60. For example,
// "1:05:30" gives (1*60+5)*60+30 = 3930, "90" alone is accepted, and "1:75" fails.
std::optional<std::int64_t> HMSToSeconds(const std::string& text) {
  std::istringstream in(text);
  std::int64_t parts[3];
  int count = 0;
  char separator = ':';
  while (count < 3 && separator == ':') {
    if (!(in >> parts[count]) || parts[count] < 0) return std::nullopt;
    ++count;
    if (!(in >> separator)) break;
    if (separator != ':') return std::nullopt;
  }
  if (in >> separator) return std::nullopt;  // more than three fields, or trailing text
  std::int64_t seconds = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && parts[i] >= 60) return std::nullopt;
    seconds = seconds * 60 + parts[i];
  }
  return seconds;
}

TTrimStore TrimToStore(std::int64_t startSec, std::int64_t endSec, std::int64_t titleSec) {
  TTrimStore store;
  const bool inside = startSec >= 0 && endSec > 0 && startSec < endSec && endSec <= titleSec;
  store.LengthSec = inside ? endSec - startSec : titleSec;
  if (store.LengthSec <= 0) return store;
  if (startSec > 0) store.TrimStart = startSec * kMicrosPerSecond;
  // A title of 600 s with the range 60..120 gives 60 s as TrimStart and TrimLength, and the range
  // 0..600 leaves both at 0.
  if (store.LengthSec >= 1 && store.LengthSec < titleSec) store.TrimLength = store.LengthSec * kMicrosPerSecond;
  return store;
}

}  // namespace kx
