#pragma once
// "sameq": the quantiser an MPEG decoder found for a picture, so that the
// encoder codes it at the same one.
extern "C" {
#include <libavutil/frame.h>
}

namespace kx {

// The picture's quantiser as a quality (lambda scale), averaged over its
// blocks, from the block parameters a decoder exports when asked
// (AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS); 0 when unknown.
int SourceQuality(const AVFrame& picture);

}  // namespace kx
