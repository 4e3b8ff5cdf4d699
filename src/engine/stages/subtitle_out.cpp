// Decoded subtitles to a subtitle encoder (DVD subpictures drawn again for a
// container that carries them; captions read as text for a text stream).
// A subtitle never fails a conversion: what cannot be encoded is logged and
// left out.
#include <vector>

#include "engine/support/ffmpeg_exception.h"
#include "engine/stages/transcode_run.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {

void TTranscodeRun::SubtitleOut(TOutputStream& ost, const AVSubtitle& subtitle, int64_t ptsUs) {
  AVSubtitle shifted = subtitle;
  shifted.pts = ptsUs - StartUs() + int64_t{subtitle.start_display_time} * 1000;
  if (shifted.end_display_time != UINT32_MAX) shifted.end_display_time -= shifted.start_display_time;
  shifted.start_display_time = 0;
  EncodeSubtitle(ost, shifted, *encoded_);
  // A DVB page stays on screen until a page without regions replaces it;
  // one without an end stays until the next subtitle.
  if (ost.encoder->codec_id != AV_CODEC_ID_DVB_SUBTITLE || shifted.end_display_time == UINT32_MAX) return;
  AVSubtitle clearing = shifted;
  clearing.num_rects = 0;
  clearing.pts += int64_t{shifted.end_display_time} * 1000;
  clearing.end_display_time = 0;
  EncodeSubtitle(ost, clearing, *encoded_);
}

void TTranscodeRun::EncodeSubtitle(TOutputStream& ost, const AVSubtitle& subtitle, AVPacket& packet) {
  AVCodecContext& enc = *ost.encoder;
  // Large enough for a full-screen subpicture; kept for the run.
  static constexpr int kBufferSize = 1 << 20;
  thread_local std::vector<uint8_t> buffer(kBufferSize);
  const int size = avcodec_encode_subtitle(&enc, buffer.data(), kBufferSize, &subtitle);
  if (size < 0) {
    EngineLog(AV_LOG_ERROR, "Subtitle encoding failed");
    return;
  }
  av_packet_unref(&packet);
  if (av_new_packet(&packet, size) < 0) throw FFmpegException("Out of memory");
  std::copy(buffer.begin(), buffer.begin() + size, packet.data);
  packet.stream_index = ost.stream->index;
  packet.pts = packet.dts = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, ost.stream->time_base);
  if (subtitle.end_display_time != UINT32_MAX)
    packet.duration = av_rescale_q(subtitle.end_display_time, AVRational{1, 1000}, ost.stream->time_base);
  packet.flags |= AV_PKT_FLAG_KEY;
  ++ost.framesWritten;
  WritePacket(ost, packet);
}

}  // namespace kx
