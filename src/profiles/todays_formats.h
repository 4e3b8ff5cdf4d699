#pragma once
// What the profiles for today's players ask of a conversion beyond the
// described ones: their containers (with muxer options such as an MP4 that
// plays while it downloads), the speed presets of their encoders, frame sizes
// written "up to WxH" (the title's own display size at square pixels, made
// smaller to fit), and the copy of a title with every stream kept. Main
// thread only.
#include <optional>
#include <string>
#include <string_view>

#include "dvddec/dvddec_api.h"
#include "engine/options/option_records.h"
#include "profiles/zoom_fit.h"

namespace kx {

struct TodaysContainer {
  std::string_view format;        // "Format" of the format INI, lower case
  std::string_view muxer;         // the output's container
  std::string_view muxerOptions;  // ExtOptions lines for the muxer
  bool everyStream;               // copies the picture and every sound and subtitle stream
};

// The container a "Format" keyword of today's profiles names; null for the others.
const TodaysContainer* FindTodaysContainer(std::string_view formatLower);

// The ExtOptions lines an encoder runs with in today's containers (a speed
// that suits a title here); empty for encoders that need none.
std::string_view TodaysEncoderOptions(std::string_view encoder);

// The box of an "up to WxH" frame size; none for other texts.
struct FrameBox {
  int width = 0, height = 0;
};
std::optional<FrameBox> UpToBox(std::string_view size);

// The frame of a picture of display shape `picture` stored `lines` high:
// shown at its own size with square pixels, made smaller (never larger) to
// fit `box`; both sides even.
FrameBox FitInBox(Shape picture, int lines, FrameBox box);

// The sound codec that keeps a title's tracks in Matroska: "copy" for AC-3,
// DTS and MPEG audio; FLAC (lossless as well) when a track is LPCM, which
// Matroska cannot hold as the disc stores it. `streamId` names the track, or
// -1 for all of the title's tracks.
std::string MatroskaSoundCodec(const TDVDTitleInfo& title, int streamId);

// A copy of the title: the picture, every sound track and every subtitle
// stream as the disc stores them, nothing scaled, cropped or resampled.
void CopyEveryStream(const TDVDTitleInfo& title, TOutputOptions& out);

}  // namespace kx
