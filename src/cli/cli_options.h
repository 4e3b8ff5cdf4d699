#pragma once
// The command line of kestrix-cli. Parsing only: what the arguments ask for,
// checked for form; whether a disc has the titles, chapters and streams
// named is decided once the disc is read.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/analysis/black_bars.h"

namespace kx::cli {

// A command line that does not say what to do; exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern const char kUsageText[];

// Which titles convert: those the window ticks when it opens the disc
// (every title, or the main feature alone on a disc with decoys), every
// title, the listed ones, or the main feature.
enum class TitleChoice { DiscDefault, All, Listed, MainFeature };

struct ConvertOptions {
  std::string drive;
  TitleChoice choice = TitleChoice::DiscDefault;
  std::vector<int> titles;  // 1-based title numbers, for TitleChoice::Listed
  std::string profile;      // format code or display name; empty: the current profile
  std::optional<int> chapterFrom, chapterTo;
  std::optional<int> audioId;
  std::optional<int> subtitleId;  // 0: "Default"
  std::int64_t trimStartUs = 0;
  std::int64_t trimLengthUs = 0;  // 0: to the end
  std::string outDir;             // empty: the output folder of the settings
  std::optional<int> parallel;    // titles converted at once; none: the settings'
  // --crop: the black bars found in each title, or these margins.
  struct Crop {
    bool automatic = false;
    BarMargins margins;
  };
  std::optional<Crop> crop;
  bool removeLeftovers = false;   // remove the ".part" files of conversions that died
  bool subtitleFiles = false;  // --srt: the chosen subtitles also as a .srt file beside each output
};

// The arguments after "convert".
ConvertOptions ParseConvertOptions(std::span<const std::string> args);

// A format code of the catalogue, given as its number or its display name
// (letter case aside).
int ProfileCode(const std::string& codeOrName);

}  // namespace kx::cli
