/*
 * Holds the command-line help text and parses the convert command's arguments into ConvertOptions.
 * ParseConvertOptions walks the arguments once, taking each option's value from the following
 * argument. It checks each value with the small parsers here (whole integers, second counts, crop
 * margins, profile codes or names) and throws UsageError at the first bad one. The one argument
 * that does not start with '-' is the drive, and it is required.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/parallel_titles.h"
#include "profiles/profile_catalogue.h"

namespace kx::cli {

const char kUsageText[] = R"(Usage:
  kestrix-cli list DRIVE
  kestrix-cli profiles
  kestrix-cli convert DRIVE [options]
  kestrix-cli --version

DRIVE is an optical drive's device (/dev/sr0), a DVD image (.iso) or a folder
holding VIDEO_TS (such as a disc's mount point).

list      prints the disc's titles as the title list shows them: number,
          duration, frame size, video format, chapters, "Main feature" or
          "Decoy: " and why, and the audio and subtitle streams with their
          ids.
profiles  prints the format profiles with their codes; * marks the current one.
convert   converts titles with the profile's settings of the settings file,
          one output file per title, named as the window names them. Prints
          each output file; exits 0 when every title was converted whole, 1
          when one failed or was left out (the reason is printed), 2 on a
          usage error, 3 when every title became a file but some came out
          short or damaged (what came out and how many sectors of the disc
          could not be read is printed). Each file is written as
          "<name>.part" and gets its name once it is complete.

Options of convert:
  --title N              a title to convert (1-based; repeat for more)
  --all                  every title
  --main-feature         the main feature alone (see "list")
                         Without these: every title, or the main feature
                         alone when the disc has decoy titles (as the
                         window ticks them).
  --profile CODE|NAME    the format profile (see "profiles"); default: the
                         current one of the settings file
  --chapters A-B         chapters A to B of each title
  --audio ID             the audio stream with this id (see "list")
  --subtitle ID|default  the subtitle stream with this id, or the default
  --trim START[+LENGTH]  seconds from the start of the chosen chapters, and
                         how many to convert (default: to the end)
  --crop auto|L:T:R:B    crop each title's black bars, found in pictures
                         sampled across it, or these margins in pixels of
                         the disc's picture (even numbers)
  --srt                  also write the chosen subtitle stream, read as text,
                         into a .srt file beside each output file
  --out DIR              the output folder; default: the settings file's
  --parallel N           convert N titles at once, 1 to the number of cores;
                         default: the settings file's "Titles converted at
                         once" (half the cores)
  --remove-leftovers     remove the ".part" files that conversions which did
                         not end (killed, a power cut) left in the output
                         folder; without it they are named
  --help                 this text

Settings are those of the window: $KESTRIX_CONFIG_DIR, else
$XDG_CONFIG_HOME/kestrix-dvd-zune, else ~/.config/kestrix-dvd-zune. The
command line's choices are not stored.
)";

namespace {

// The whole text must be an int in range: "12" passes, while "12a", "", " 12" and an overflowing
// value throw. A leading '-' is accepted, so each caller checks its own range.
int Number(const std::string& text, const std::string& what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw UsageError(what + " is not a number: " + text);
  return value;
}

// The program keeps the "C" locale, so the decimal separator is a point.
std::int64_t Microseconds(const std::string& text, const std::string& what) {
  char* end = nullptr;
  // strtod also skips leading whitespace and takes forms such as "1e3" or "inf". isfinite and the
  // 0 … 1e9 range refuse the non-finite and negative values, and the result is rounded to whole
  // microseconds, so "1.5" gives 1500000.
  const double seconds = std::strtod(text.c_str(), &end);
  const bool ok = !text.empty() && end == text.c_str() + text.size();
  if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9)
    throw UsageError(what + " is no number of seconds: " + text);
  return std::llround(seconds * 1e6);
}

bool SameLetters(std::string_view a, std::string_view b) {
  // The comparison is case-insensitive over the whole strings, byte by byte; strings of different
  // lengths never match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// The text is split at the first three colons and the rest is taken as the fourth margin.
// "8:0:8:0" gives L 8, T 0, R 8, B 0. "8:0:8" fails on the missing third colon, "8:0:8:0:2" fails
// because "0:2" is not a number, and "7:0:0:0" fails as odd.
ConvertOptions::Crop CropOf(const std::string& text) {
  if (text == "auto") return {true, {}};
  int margins[4] = {};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t colon = i < 3 ? text.find(':', start) : text.size();
    if (colon == std::string::npos) throw UsageError("--crop wants auto or L:T:R:B: " + text);
    margins[i] = Number(text.substr(start, colon - start), "--crop");
    if (margins[i] < 0 || margins[i] % 2 != 0) throw UsageError("--crop wants even margins of 0 or more: " + text);
    start = colon + 1;
  }
  return {false, {margins[0], margins[1], margins[2], margins[3]}};
}

}  // namespace

int ProfileCode(const std::string& codeOrName) {
  int code = -1;
  const auto [end, error] = std::from_chars(codeOrName.data(), codeOrName.data() + codeOrName.size(), code);
  // A text that parses wholly as a number is treated only as a code. If ProfileName has no name
  // for it, it fails and is never tried as a name.
  if (!codeOrName.empty() && error == std::errc() && end == codeOrName.data() + codeOrName.size()) {
    if (!ProfileName(code).empty()) return code;
  } else {
    // Otherwise the name is matched case-insensitively against every group's entries in order. The
    // first match returns the format code built from its group and entry positions.
    const auto groups = ProfileGroups();
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t e = 0; e < groups[g].names.size(); ++e)
        if (SameLetters(codeOrName, groups[g].names[e]))
          return FormatCode(static_cast<int>(g), static_cast<int>(e));
  }
  throw UsageError("no such profile: " + codeOrName);
}

ConvertOptions ParseConvertOptions(std::span<const std::string> args) {
  ConvertOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      // The lambda advances i past the value it returns, so the loop never reads a value as an
      // option. An option with no value left after it throws.
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--title") {
      const int title = Number(value(), "--title");
      if (title < 1) throw UsageError("titles count from 1");
      // The first --title after --all or --main-feature, or at the start, clears the list, and
      // later ones append. So "--title 2 --title 3" gives {2, 3}, and "--title 2 --all --title 5"
      // gives {5}.
      if (options.choice != TitleChoice::Listed) options.titles.clear();
      options.choice = TitleChoice::Listed;
      options.titles.push_back(title);
    } else if (arg == "--all") {
      options.choice = TitleChoice::All;
    } else if (arg == "--main-feature") {
      options.choice = TitleChoice::MainFeature;
    } else if (arg == "--profile") {
      options.profile = value();
      // This call only rejects an unknown profile now; the option keeps the text as given.
      ProfileCode(options.profile);
    } else if (arg == "--chapters") {
      const std::string& range = value();
      const size_t dash = range.find('-');
      if (dash == std::string::npos) throw UsageError("--chapters wants A-B: " + range);
      options.chapterFrom = Number(range.substr(0, dash), "--chapters");
      options.chapterTo = Number(range.substr(dash + 1), "--chapters");
      // Both numbers must parse before the range is checked: "3-2" and "0-4" throw, "-3" fails on
      // its empty first number, and "2-2" is one chapter.
      if (*options.chapterFrom < 1 || *options.chapterFrom > *options.chapterTo)
        throw UsageError("--chapters wants 1 <= A <= B: " + range);
    } else if (arg == "--audio") {
      options.audioId = Number(value(), "--audio");
    } else if (arg == "--subtitle") {
      const std::string& id = value();
      // "default" becomes stream id 0, the id the title record uses for the default subtitle.
      options.subtitleId = id == "default" ? 0 : Number(id, "--subtitle");
    } else if (arg == "--trim") {
      const std::string& trim = value();
      // Without '+', substr(0, npos) is the whole text and no length is set. "90+30.5" starts at
      // 90000000 µs and lasts 30500000 µs, "90+0" throws, and a start of 0 is allowed.
      const size_t plus = trim.find('+');
      options.trimStartUs = Microseconds(trim.substr(0, plus), "--trim");
      if (plus != std::string::npos) {
        options.trimLengthUs = Microseconds(trim.substr(plus + 1), "--trim");
        if (options.trimLengthUs == 0) throw UsageError("--trim wants a length above 0: " + trim);
      }
    } else if (arg == "--parallel") {
      options.parallel = Number(value(), "--parallel");
      // The upper bound comes from MaxParallelTitles() at parse time.
      if (*options.parallel < 1 || *options.parallel > MaxParallelTitles())
        throw UsageError("--parallel wants 1 to " + std::to_string(MaxParallelTitles()) +
                         " titles at once (the number of cores): " + std::to_string(*options.parallel));
    } else if (arg == "--srt") {
      options.subtitleFiles = true;
    } else if (arg == "--crop") {
      options.crop = CropOf(value());
    } else if (arg == "--remove-leftovers") {
      options.removeLeftovers = true;
    } else if (arg == "--out") {
      options.outDir = value();
    } else if (arg.starts_with("-")) {
      throw UsageError("unknown option " + arg);
    } else if (options.drive.empty()) {
      options.drive = arg;
    } else {
      throw UsageError("one drive only, not also " + arg);
    }
  }
  // The drive is checked only after the loop, so it may come before, between or after the options.
  if (options.drive.empty()) throw UsageError("convert needs a DRIVE");
  return options;
}

}  // namespace kx::cli
