#pragma once
// The "opendvd:" input: a title of a DVD read through the plug-in, handed to
// FFmpeg's MPEG program stream demuxer through a custom AVIOContext.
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

// The disc's subpicture colours as the dvdsub decoder's "palette" option
// ("rrggbb,…", 16 entries), so subtitles show the disc's own colours; empty
// for inputs that are no DVD title.
std::string DvdSubtitlePalette(const AVFormatContext* ctx);

}  // namespace kx
