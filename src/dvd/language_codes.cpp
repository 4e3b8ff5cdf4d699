/*
 * Maps a disc's two-letter language code to the three-letter code that output files carry. It does
 * this by binary search in a constant table sorted by the two-letter code.
 */
#include "dvd/language_codes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kx {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Sorted by the disc's code for the binary search below.
constexpr std::array kCodes = {
    Entry{"ar", "ara"}, Entry{"bg", "bul"}, Entry{"ca", "cat"}, Entry{"cs", "cze"}, Entry{"da", "dan"},
    Entry{"de", "ger"}, Entry{"el", "gre"}, Entry{"en", "eng"}, Entry{"es", "spa"}, Entry{"et", "est"},
    Entry{"eu", "baq"}, Entry{"fa", "per"}, Entry{"fi", "fin"}, Entry{"fr", "fre"}, Entry{"ga", "gle"},
    Entry{"gl", "glg"}, Entry{"he", "heb"}, Entry{"hi", "hin"}, Entry{"hr", "hrv"}, Entry{"hu", "hun"},
    Entry{"id", "ind"}, Entry{"is", "ice"}, Entry{"it", "ita"}, Entry{"ja", "jpn"}, Entry{"ko", "kor"},
    Entry{"la", "lat"}, Entry{"lt", "lit"}, Entry{"lv", "lav"}, Entry{"ms", "may"}, Entry{"nl", "dut"},
    Entry{"no", "nor"}, Entry{"pl", "pol"}, Entry{"pt", "por"}, Entry{"ro", "rum"}, Entry{"ru", "rus"},
    Entry{"sk", "slo"}, Entry{"sl", "slv"}, Entry{"sr", "srp"}, Entry{"sv", "swe"}, Entry{"th", "tha"},
    Entry{"tr", "tur"}, Entry{"uk", "ukr"}, Entry{"vi", "vie"}, Entry{"zh", "chi"},
};

// Checked at compile time: an entry added out of order fails the build instead of making
// lower_bound miss codes.
static_assert(std::is_sorted(kCodes.begin(), kCodes.end()));

}  // namespace

// lower_bound finds the first entry not less than the code, and only an exact match counts. "fr"
// lands on {"fr","fre"} and returns "fre". "fx" lands on "ga" and "EN" on "ar", so both return
// empty, as does the empty string.
std::string OutputLanguageCode(const std::string& discCode) {
  auto it = std::lower_bound(kCodes.begin(), kCodes.end(), discCode,
                             [](const Entry& entry, const std::string& key) { return entry.first < key; });
  if (it != kCodes.end() && it->first == discCode) return std::string(it->second);
  return {};
}

}  // namespace kx
