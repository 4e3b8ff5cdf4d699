#include "profiles/todays_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "profiles/profile_parameters.h"
#include "profiles/profile_text.h"

namespace kx {
namespace {

constexpr std::array<TodaysContainer, 4> kContainers = {{
    // The index (moov) before the pictures, so a phone plays the file while it still downloads.
    {"mp4-faststart", "mp4", "movflags=+faststart", false},
    {"matroska", "matroska", "", false},
    {"webm", "webm", "", false},
    {"matroska-copy", "matroska", "", true},
}};

struct EncoderOptions {
  std::string_view encoder, lines;
};

// x264 runs with its own defaults, which choose the level for today's sizes
// (the MP4 preset caps it at 3.0, too low for 1024x576); x265 and SVT-AV1 at
// speeds that take about as much work as x264 (measured on a DVD picture:
// 1.7 and 1.0 times its CPU time), and x265 writes to the log only errors.
constexpr std::array<EncoderOptions, 2> kEncoderOptions = {{
    {"libx265", "preset=fast\nx265-params=log-level=error"},
    {"libsvtav1", "preset=10"},
}};

int Even(double value) { return 2 * static_cast<int>(std::lround(value / 2)); }

}  // namespace

const TodaysContainer* FindTodaysContainer(std::string_view formatLower) {
  const auto found = std::find_if(kContainers.begin(), kContainers.end(),
                                  [formatLower](const TodaysContainer& c) { return c.format == formatLower; });
  return found == kContainers.end() ? nullptr : &*found;
}

std::string_view TodaysEncoderOptions(std::string_view encoder) {
  const auto found = std::find_if(kEncoderOptions.begin(), kEncoderOptions.end(),
                                  [encoder](const EncoderOptions& e) { return e.encoder == encoder; });
  return found == kEncoderOptions.end() ? std::string_view{} : found->lines;
}

std::optional<FrameBox> UpToBox(std::string_view size) {
  if (!size.starts_with(kUpToPrefix)) return std::nullopt;
  size.remove_prefix(sizeof kUpToPrefix - 1);
  const size_t x = size.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = AsInteger(size.substr(0, x)), height = AsInteger(size.substr(x + 1));
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return FrameBox{*width, *height};
}

FrameBox FitInBox(Shape picture, int lines, FrameBox box) {
  const double width = lines * picture.Value();
  const double scale = std::min({1.0, box.width / width, static_cast<double>(box.height) / lines});
  return {std::max(2, Even(width * scale)), std::max(2, Even(lines * scale))};
}

std::string MatroskaSoundCodec(const TDVDTitleInfo& title, int streamId) {
  const auto tracks = std::span(title.Audio, static_cast<size_t>(std::clamp(title.AudioCount, 0, int{DVD_MAX_AUDIO})));
  const bool lpcm = std::any_of(tracks.begin(), tracks.end(), [streamId](const TDVDAudioInfo& track) {
    return (streamId < 0 || track.StreamId == streamId) && track.StreamType == DVD_STREAM_LPCM;
  });
  return lpcm ? "flac" : "copy";
}

void CopyEveryStream(const TDVDTitleInfo& title, TOutputOptions& out) {
  out.VideoCodec = "copy";
  out.AudioCodec = MatroskaSoundCodec(title, -1);
  out.SubtitleCodec = "copy";
  // The first stream of each kind comes with the output; the others are added to it.
  std::string streams;
  for (int i = 1; i < std::clamp(title.AudioCount, 0, int{DVD_MAX_AUDIO}); ++i) streams += "newaudio=\n";
  for (int i = 1; i < std::clamp(title.SubtitleCount, 0, int{DVD_MAX_SUBTITLES}); ++i) streams += "newsubtitle=\n";
  out.ExtOptions += (out.ExtOptions.empty() || streams.empty() ? "" : "\n") + streams;
  for (int* crop : {&out.CropTop, &out.CropBottom, &out.CropLeft, &out.CropRight}) *crop = 0;
}

}  // namespace kx
