#pragma once
// Making and opening codec contexts, for the conversion, the player and the
// subtitle track alike: a failure names the stream and what went wrong.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/support/av_dictionary.h"
#include "engine/support/av_holders.h"

namespace kx {

// A context for `codec` (null: chosen later); raises FFmpegException naming
// `streamName` when memory runs out.
CodecContextPtr NewCodecContext(const AVCodec* codec, const std::string& streamName);

// Opens `ctx` with `codec` under the codec lock (codec_lock.h), draining the
// main thread's calls while it waits there; `options` are used up. Raises
// FFmpegException "Cannot open the <codec> encoder|decoder for
// <streamName>: <error>". Any thread.
void OpenCodec(AVCodecContext& ctx, const AVCodec& codec, DictionaryPtr options, const std::string& streamName);

}  // namespace kx
