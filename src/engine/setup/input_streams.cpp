/*
 * Chooses which decoders and streams an input uses. ForceDecoders turns the pending codec names
 * into decoders and passes them to UseDecoders, which writes each codec and its id onto the format
 * context. InputDecoder later reads those codecs back, and falls back to the decoder for the
 * stream's codec id. KeepProgram works only through discard flags, and NoteFrameRateDifference
 * only logs.
 */
#include "engine/setup/input_streams.h"

#include <cstdio>

#include "engine/setup/codec_by_name.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {
namespace {

const AVCodec* ForcedDecoder(const TStreamTypeSettings& stream, AVMediaType type, const TGenericOptions& generic) {
  // The false picks a decoder lookup, where ChooseEncoder passes true. The strict level comes from
  // the generic codec defaults for this media type.
  return CodecByName(stream.codecName, type, false, static_cast<int>(generic.CodecDefaultInt(type, "strict")));
}

}  // namespace

void ForceDecoders(AVFormatContext& ctx, const TPendingSettings& settings, const TGenericOptions& generic) {
  const AVCodec* video = settings.pgmyuvMode ? avcodec_find_decoder(AV_CODEC_ID_PGMYUV)
                                             : ForcedDecoder(settings.video, AVMEDIA_TYPE_VIDEO, generic);
  const AVCodec* audio = ForcedDecoder(settings.audio, AVMEDIA_TYPE_AUDIO, generic);
  const AVCodec* subtitle = ForcedDecoder(settings.subtitle, AVMEDIA_TYPE_SUBTITLE, generic);
  UseDecoders(ctx, video, audio, subtitle);
}

void UseDecoders(AVFormatContext& ctx, const AVCodec* video, const AVCodec* audio, const AVCodec* subtitle) {
  // The codec ids make the demuxer label its streams so; the codecs are the decoders used.
  ctx.video_codec = video;
  // A null codec writes AV_CODEC_ID_NONE, which leaves that media type unforced for the demuxer.
  ctx.video_codec_id = video != nullptr ? video->id : AV_CODEC_ID_NONE;
  ctx.audio_codec = audio;
  ctx.audio_codec_id = audio != nullptr ? audio->id : AV_CODEC_ID_NONE;
  ctx.subtitle_codec = subtitle;
  ctx.subtitle_codec_id = subtitle != nullptr ? subtitle->id : AV_CODEC_ID_NONE;
}

const AVCodec* InputDecoder(const AVFormatContext& ctx, const AVCodecParameters& par) {
  const AVCodec* forced = par.codec_type == AVMEDIA_TYPE_VIDEO      ? ctx.video_codec
                          : par.codec_type == AVMEDIA_TYPE_AUDIO    ? ctx.audio_codec
                          : par.codec_type == AVMEDIA_TYPE_SUBTITLE ? ctx.subtitle_codec
                                                                    : nullptr;
  // A stream that is neither video, audio nor subtitle is never forced. Its decoder always comes
  // from its codec id.
  return forced != nullptr ? forced : avcodec_find_decoder(par.codec_id);
}

void KeepProgram(AVFormatContext& ctx, int programId) {
  const AVProgram* kept = nullptr;
  // The loop does not stop at a match, so when ids repeat, the last program with that id is kept.
  for (unsigned p = 0; p < ctx.nb_programs; ++p)
    if (ctx.programs[p]->id == programId) kept = ctx.programs[p];
  if (kept == nullptr) throw FFmpegException("Specified program id not found");
  // Every stream is discarded first, and only the kept program's streams are re-enabled
  // afterwards. A stream shared with a dropped program therefore stays read.
  for (unsigned s = 0; s < ctx.nb_streams; ++s) ctx.streams[s]->discard = AVDISCARD_ALL;
  for (unsigned p = 0; p < ctx.nb_programs; ++p)
    ctx.programs[p]->discard = ctx.programs[p] == kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  for (unsigned i = 0; i < kept->nb_stream_indexes; ++i)
    if (kept->stream_index[i] < ctx.nb_streams) ctx.streams[kept->stream_index[i]]->discard = AVDISCARD_DEFAULT;
}

void NoteFrameRateDifference(const AVStream& stream) {
  const AVRational codec = stream.avg_frame_rate;
  const AVRational container = stream.r_frame_rate;
  // There is no line when any part is zero or negative, or when the rates are equal. For
  // 30000/1001 against 60000/1001 it logs 29.97 -> 59.94.
  if (codec.num <= 0 || codec.den <= 0 || container.num <= 0 || container.den <= 0 || av_cmp_q(codec, container) == 0)
    return;
  char line[256];
  std::snprintf(line, sizeof line,
                "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)",
                stream.index, av_q2d(codec), codec.num, codec.den, av_q2d(container), container.num, container.den);
  EngineLog(AV_LOG_INFO, line);
}

}  // namespace kx
