#pragma once
// The "opendvd:" input: a title of a DVD read through the plug-in, handed to
// FFmpeg's MPEG program stream demuxer through a custom AVIOContext.
#include <cstdint>
#include <string>
#include <string_view>

#include "dvddec/dvddec_api.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kx {

class TitleStream;

inline constexpr std::string_view kDvdInputPrefix = "opendvd:";

// Opens a reader on `drive` with `param`, or without it with the parameters of
// the last SetDVDParam (main thread, right after it). The plug-in is loaded
// from the program folder first if need be.
int OpenDvdInput(AVFormatContext** ctx, const std::string& drive, AVDictionary** options,
                 const TDVDParam* param = nullptr);

// The reader behind an "opendvd:" input (palette, bad sectors); null otherwise.
const TitleStream* DvdInputStream(const AVFormatContext* ctx);

// The dvdsub decoder's options for a DVD title: the disc's subpicture colours
// ("palette", "rrggbb,…" with 16 entries), so subtitles show the disc's own
// colours, and "forced_subs_only" where the title's subpicture stream is
// there for its forced captions. Nothing for inputs that are no DVD title.
void AddDvdSubtitleOptions(const AVFormatContext* ctx, AVDictionary** options);

// Where the chapters a DVD title input delivers begin in the whole title, in
// µs; 0 for inputs that are no DVD title.
std::int64_t DvdTitleStartUs(const AVFormatContext* ctx);

// The subpicture stream of a DVD title is there for its forced captions only.
bool DvdForcedCaptionsOnly(const AVFormatContext* ctx);

// Gives the audio and subtitle streams of a DVD title input the languages
// the disc names for them; where the input delivers every stream, the
// tracks chosen in the title's row become the default ones. Call it once the
// streams are found; nothing for inputs that are no DVD title.
void LabelDvdStreams(AVFormatContext* ctx);

}  // namespace kx
