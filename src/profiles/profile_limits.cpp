/*
 * Checks a profile's numeric settings against fixed ranges before a conversion.
 * ProfileValueProblem walks the range table in order and skips video-only entries when the
 * profile's video encoder text is blank. The first number outside its range becomes a message,
 * with Number trimming the range ends for it.
 */
#include "profiles/profile_limits.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/settings_store.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_text.h"

namespace kx {
namespace {

struct Limit {
  const char* key;
  const char* what;
  double low, high;
  const char* unit;
  bool videoOnly;
};

// Checked in this order, so only the first bad value is reported. A video-only entry is skipped
// for a profile whose encoder text is empty or all white space.
constexpr std::array<Limit, 6> kLimits = {{
    {"paraFrameRate", "frame rate", 1, 120, "frames per second", true},
    {"paraVideoBitRate", "video bit rate", 1, 100000, "kbit/s", true},
    {"paraAudioBitRate", "audio bit rate", 1, 1536, "kbit/s", false},
    {"paraSampleRate", "sampling rate", 8000, 192000, "Hz", false},
    {"paraChannel", "channel count", 1, 8, "channels", false},
    {"paraVolume", "volume", 0, 2560, "(256 is 100 %)", false},
}};

// std::to_string gives six decimals; trailing zeros and then a bare point are cut, so 100000 reads
// "100000" and 0 goes from "0.000000" to "0." to "0".
std::string Number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string ProfileValueProblem(const ProfileIniFiles& ini, int code) {
  const std::string section = FormatSection(code);
  const std::string encoder = ReadString(ini.settings, section, "paraVideoEncoder", "");
  const bool video = std::any_of(encoder.begin(), encoder.end(), [](unsigned char c) { return !std::isspace(c); });
  for (const Limit& limit : kLimits) {
    if (limit.videoOnly && !video) continue;
    const std::string text = ReadString(ini.settings, section, limit.key, "");
    const auto value = AsNumber(text);
    if (!value || (*value >= limit.low && *value <= limit.high)) continue;
    return "The " + std::string(limit.what) + " " + text + " of the profile \"" + ProfileName(code) +
           "\" is not between " + Number(limit.low) + " and " + Number(limit.high) + " " + limit.unit +
           ". Please choose another value in the profile's settings.";
  }
  return {};
}

}  // namespace kx
