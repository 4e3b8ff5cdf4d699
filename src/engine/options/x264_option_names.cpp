/*
 * Rewrites one preset line from old x264 option names into the installed wrapper's names.
 * TranslateX264Option expands "flags2" into one option per known bit and turns "partitions" into a
 * comma list. An old renamed option gets its new name and, where its table has one, a new spelling
 * for the value; every other name passes unchanged. OldX264Defaults checks a whole preset with
 * IsOldName and, if any line uses an old name, returns fixed lines meant to be applied before the
 * preset's own. SplitFlags is the "+a-b" parser that both the flags2 and partitions paths use.
 */
#include "engine/options/x264_option_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kx {
namespace {

// An old and a new spelling; used both for respelled option values and for partition bit names.
struct TValueName {
  std::string_view old;
  std::string_view now;
};

// Plain renames, with the values whose spelling changed.
struct TRename {
  std::string_view old;
  std::string_view now;
  std::vector<TValueName> values;
};

// Values are respelled only on an exact match and otherwise pass as given: me_method=full becomes
// motion-est=esa, while me_method=hex becomes motion-est=hex.
const std::array<TRename, 9> kRenames = {{
    {"me_method", "motion-est", {{"epzs", "dia"}, {"full", "esa"}}},
    {"directpred", "direct-pred", {{"0", "none"}, {"1", "spatial"}, {"2", "temporal"}, {"3", "auto"}}},
    {"wpredp", "weightp", {}},
    {"rc_lookahead", "rc-lookahead", {}},
    {"aq_mode", "aq-mode", {}},
    {"aq_strength", "aq-strength", {}},
    {"psy_rd", "psy-rd", {}},
    {"cqp", "qp", {}},
    {"nr", "noise_reduction", {}},
}};

// "flags2" bits that became options of their own: the value for "+bit" and "-bit".
struct TFlagOption {
  std::string_view bit;
  std::string_view option;
  std::string_view on;
  std::string_view off;
};

// Each bit maps to its own option plus the value for "+" and for "-": "-bpyramid" gives
// b-pyramid=none and "+dct8x8" gives 8x8dct=1.
constexpr std::array<TFlagOption, 9> kFlags2 = {{
    {"wpred", "weightb", "1", "0"},
    {"dct8x8", "8x8dct", "1", "0"},
    {"mixed_refs", "mixed-refs", "1", "0"},
    {"bpyramid", "b-pyramid", "normal", "none"},
    {"fastpskip", "fast-pskip", "1", "0"},
    {"mbtree", "mbtree", "1", "0"},
    {"aud", "aud", "1", "0"},
    {"ssim", "ssim", "1", "0"},
    {"psy", "psy", "1", "0"},
}};

constexpr std::array<TValueName, 5> kPartitions = {{
    {"parti4x4", "i4x4"}, {"parti8x8", "i8x8"}, {"partp4x4", "p4x4"}, {"partp8x8", "p8x8"}, {"partb8x8", "b8x8"},
}};

// One item of a "+a-b" value: the bit name and whether its sign switched it on.
struct TFlagItem {
  bool on;
  std::string name;
};

// "+a+b-c" (a leading item without sign is switched on).
std::vector<TFlagItem> SplitFlags(const std::string& value) {
  std::vector<TFlagItem> items;
  size_t pos = 0;
  while (pos < value.size()) {
    bool on = true;
    // Only one sign is taken, so in "+-x" the "+" introduces an empty name that is dropped and
    // "-x" follows as off. "a+b-c" gives a on, b on, c off.
    if (value[pos] == '+' || value[pos] == '-') on = value[pos++] == '+';
    const size_t end = value.find_first_of("+-", pos);
    const std::string name = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Empty names, from doubled signs or a trailing sign, are dropped.
    if (!name.empty()) items.push_back({on, name});
    pos = end == std::string::npos ? value.size() : end;
  }
  return items;
}

// Known bits become separate option lines in input order. Unknown bits keep their sign and are
// gathered into one "flags2" line placed last, with an unsigned leading item rewritten as "+".
// Example: "+dct8x8-mbtree+foo" gives 8x8dct=1, mbtree=0, flags2=+foo.
std::vector<TOptionLine> TranslateFlags2(const std::string& value) {
  std::vector<TOptionLine> lines;
  std::string rest;  // bits the generic "flags2" still has
  for (const TFlagItem& item : SplitFlags(value)) {
    const auto it = std::find_if(kFlags2.begin(), kFlags2.end(), [&](const TFlagOption& f) { return f.bit == item.name; });
    if (it == kFlags2.end())
      rest += (item.on ? "+" : "-") + item.name;
    else
      lines.emplace_back(std::string(it->option), std::string(item.on ? it->on : it->off));
  }
  if (!rest.empty()) lines.emplace_back("flags2", rest);
  return lines;
}

// The old partition bits as the wrapper's list; an unknown bit keeps the line as it was.
std::vector<TOptionLine> TranslatePartitions(const std::string& value) {
  // The list keeps first-chosen order. Erasing before a push means a repeated bit takes the value
  // of its last mention without duplicates: "+parti4x4+partp8x8-parti4x4" gives "p8x8".
  std::vector<std::string_view> chosen;
  for (const TFlagItem& item : SplitFlags(value)) {
    const auto it = std::find_if(kPartitions.begin(), kPartitions.end(), [&](const TValueName& p) { return p.old == item.name; });
    // A single unknown bit returns the whole original value under "partitions", not a partial
    // translation.
    if (it == kPartitions.end()) return {{"partitions", value}};
    std::erase(chosen, it->now);
    if (item.on) chosen.push_back(it->now);
  }
  std::string list;
  for (std::string_view name : chosen) list += (list.empty() ? "" : ",") + std::string(name);
  // With nothing switched on, as for "-parti4x4" alone, the wrapper gets "none" rather than an
  // empty list.
  return {{"partitions", list.empty() ? "none" : list}};
}

// The old wrapper's values for what a preset leaves unsaid.
const std::vector<TOptionLine> kOldDefaults = {
    {"bf", "0"},        {"8x8dct", "0"}, {"weightb", "0"}, {"weightp", "0"}, {"mixed-refs", "0"},
    {"b-pyramid", "none"}, {"fast-pskip", "0"}, {"mbtree", "0"}, {"aud", "0"},     {"ssim", "0"},
};

// Also counts "flags2" and "partitions", which have no entry in kRenames but only occur in
// old-style presets.
bool IsOldName(const std::string& name) {
  return name == "flags2" || name == "partitions" ||
         std::any_of(kRenames.begin(), kRenames.end(), [&](const TRename& r) { return r.old == name; });
}

}  // namespace

std::vector<TOptionLine> OldX264Defaults(const std::vector<TOptionLine>& preset) {
  // One old name anywhere in the preset is enough to return the whole set of defaults.
  const bool old = std::any_of(preset.begin(), preset.end(), [](const TOptionLine& line) { return IsOldName(line.first); });
  return old ? kOldDefaults : std::vector<TOptionLine>{};
}

std::vector<TOptionLine> TranslateX264Option(const std::string& name, const std::string& value) {
  if (name == "flags2") return TranslateFlags2(value);
  if (name == "partitions") return TranslatePartitions(value);
  const auto rename = std::find_if(kRenames.begin(), kRenames.end(), [&](const TRename& r) { return r.old == name; });
  // A name in neither table passes through with its value untouched.
  if (rename == kRenames.end()) return {{name, value}};
  const auto spelled = std::find_if(rename->values.begin(), rename->values.end(),
                                    [&](const TValueName& v) { return v.old == value; });
  return {{std::string(rename->now), spelled == rename->values.end() ? value : std::string(spelled->now)}};
}

}  // namespace kx
