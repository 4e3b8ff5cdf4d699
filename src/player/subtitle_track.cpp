/*
 * Decodes one bitmap subtitle stream on the read thread and draws its current cue into video
 * pictures on the decoding thread. The decoder is touched only by the read thread (and the
 * constructor), so it is used without the lock. The burner is shared with the video thread, so
 * every access to it goes through mutex_. A stream is chosen at construction or by the first
 * matching packet. Once chosen, Open is not run again, even if it failed.
 */
#include "player/subtitle_track.h"

#include <cmath>

#include "engine/support/codec_lock.h"
#include "engine/support/codec_open.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/setup/dvd_input.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"

namespace kx {

namespace {
bool IsBitmapSubtitle(const AVStream& stream) {
  const AVCodecDescriptor* desc = avcodec_descriptor_get(stream.codecpar->codec_id);
  return stream.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && desc && (desc->props & AV_CODEC_PROP_BITMAP_SUB);
}
}  // namespace

TSubtitleTrack::TSubtitleTrack(AVFormatContext& input) : input_(input) {
  // The loop stops at the first bitmap stream Open was tried on, whether it opened or not, because
  // Open sets streamIndex_ first.
  for (unsigned i = 0; i < input.nb_streams && streamIndex_ < 0; ++i)
    if (IsBitmapSubtitle(*input.streams[i])) Open(static_cast<int>(i));
}

TSubtitleTrack::~TSubtitleTrack() {
  if (!decoder_) return;
  // The decoder is freed under the shared codec lock.
  auto lock = LockDraining(CodecLock());
  decoder_.reset();
}

bool TSubtitleTrack::Open(int streamIndex) {
  // Take also returns at once while decoder_ stays null after a failure.
  streamIndex_ = streamIndex;  // a stream that fails to open is not tried again
  AVStream& stream = *input_.streams[streamIndex];
  const std::string name = "subtitle stream #" + std::to_string(streamIndex);
  CodecContextPtr decoder;
  try {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) throw FFmpegException("No decoder for the " + name);
    decoder = NewCodecContext(codec, name);
    CheckAv(avcodec_parameters_to_context(decoder.get(), stream.codecpar), "avcodec_parameters_to_context");
    decoder->pkt_timebase = stream.time_base;
    // The disc's own colours and its forced captions, as the conversion takes them.
    AVDictionary* options = nullptr;
    AddDvdSubtitleOptions(&input_, &options);
    OpenCodec(*decoder, *codec, DictionaryPtr(options), name);
  } catch (const FFmpegException& error) {
    EngineLogFmt(AV_LOG_ERROR, "%s; subtitles are not shown", error.what());
    return false;
  }
  // Makes the demuxer deliver this stream's packets instead of discarding them.
  stream.discard = AVDISCARD_DEFAULT;
  // The burner is built under the lock because BurnInto reads burner_ on the video thread.
  std::lock_guard lock(mutex_);
  burner_ = std::make_unique<TSubtitleBurner>(stream.codecpar->width, stream.codecpar->height);
  decoder_ = std::move(decoder);
  return true;
}

void TSubtitleTrack::Take(const AVPacket& packet) {
  if (streamIndex_ < 0 && IsBitmapSubtitle(*input_.streams[packet.stream_index])) Open(packet.stream_index);
  if (packet.stream_index != streamIndex_ || !decoder_) return;
  AVSubtitle subtitle{};
  int got = 0;
  if (avcodec_decode_subtitle2(decoder_.get(), &subtitle, &got, const_cast<AVPacket*>(&packet)) < 0) {
    EngineLog(AV_LOG_INFO, "subtitle decoding failed on a packet; it is skipped");
    return;
  }
  // A packet can decode without completing a subtitle; nothing is passed on then.
  if (!got) return;
  const AVRational timeBase = input_.streams[streamIndex_]->time_base;
  // Rescaled to microseconds, e.g. pts 90000 at a 1/90000 time base is 1000000 µs; a packet
  // without pts counts as time 0.
  const std::int64_t ptsUs = packet.pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(packet.pts, timeBase, AV_TIME_BASE_Q);
  std::lock_guard lock(mutex_);
  burner_->Take(subtitle, ptsUs);
}

void TSubtitleTrack::Flush() {
  if (!decoder_) return;
  avcodec_flush_buffers(decoder_.get());
  std::lock_guard lock(mutex_);
  burner_->Clear();
}

void TSubtitleTrack::BurnInto(AVFrame& picture, double ptsSec) {
  // E.g. 1.5 s becomes 1500000 µs, the unit the cues were stored in.
  const std::int64_t ptsUs = std::llround(ptsSec * 1e6);
  std::lock_guard lock(mutex_);
  // Does nothing before a stream has opened, when no cue covers the time, or when the picture
  // cannot be made writable.
  if (!burner_ || !burner_->Shows(ptsUs) || av_frame_make_writable(&picture) < 0) return;
  burner_->BurnInto(picture, ptsUs);
}

}  // namespace kx
