/*
 * Allocates codec contexts and opens them under the process-wide codec lock, turning each failure
 * into an FFmpegException whose text names the stream.
 */
#include "engine/support/codec_open.h"

#include <cerrno>

#include "engine/component/main_thread_queue.h"
#include "engine/support/codec_lock.h"
#include "engine/support/ffmpeg_exception.h"

namespace kx {

CodecContextPtr NewCodecContext(const AVCodec* codec, const std::string& streamName) {
  CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx) throw FFmpegException(AvErrorText("Cannot make a codec context for " + streamName, AVERROR(ENOMEM)));
  return ctx;
}

void OpenCodec(AVCodecContext& ctx, const AVCodec& codec, DictionaryPtr options, const std::string& streamName) {
  int opened = 0;
  {
    const auto lock = LockDraining(CodecLock());
    // avcodec_open2 takes the dictionary by address and leaves the options it did not use in it,
    // so the holder gives it up for the call and takes back what remains, which it frees later.
    AVDictionary* raw = options.release();
    opened = avcodec_open2(&ctx, &codec, &raw);
    options.reset(raw);
  }
  if (opened < 0) {
    // The role word picks between the two texts the header lists.
    const char* role = av_codec_is_encoder(&codec) ? " encoder" : " decoder";
    throw FFmpegException(AvErrorText(std::string("Cannot open the ") + codec.name + role + " for " + streamName, opened));
  }
}

}  // namespace kx
