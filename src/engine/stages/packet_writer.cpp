// Encoded and copied packets to the muxer: the encoders' side of the encode
// stages, the stream's bitstream filters, byte counters, pass-1 statistics
// and the interleaved write under the muxer lock. A stream's packets are
// written by one thread: its encode stage, or the run's thread for copied
// and subtitle streams.
extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/support/ffmpeg_exception.h"
#include "engine/stages/picture_preprocessor.h"
#include "engine/stages/transcode_run.h"
#include "engine/support/ffmpeg_logger.h"

namespace kx {

void TTranscodeRun::StartStages(const TRunControl& control) {
  // A few pictures keep a stage busy while the one before it catches up
  // (an I-frame, a scene change); a few audio frames cover one picture's
  // worth of samples many times over.
  constexpr size_t kQueuedPictures = 4;
  constexpr size_t kQueuedAudioFrames = 16;
  control_ = &control;
  // Every decoded picture goes through the picture stage, encoded or not.
  bool picturesDecoded = false;
  for (const TInputStream& ist : inputStreams_)
    picturesDecoded = picturesDecoded || (ist.decodingNeeded && ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO);
  for (TOutputStream* ost : outputStreams_) {
    if (!ost->encodingNeeded || (ost->type != AVMEDIA_TYPE_VIDEO && ost->type != AVMEDIA_TYPE_AUDIO)) continue;
    stages_.StartEncoder(
        *ost, [this, ost, packet = std::shared_ptr<AVPacket>(NewPacket())](AVFrame* frame) { Encode(*ost, frame, *packet); },
        ost->type == AVMEDIA_TYPE_VIDEO ? kQueuedPictures : kQueuedAudioFrames, control);
  }
  if (picturesDecoded) {
    // Its state goes with its work: nothing else reaches it.
    auto preprocessor = std::make_shared<TPicturePreprocessor>(callbacks_, env_.customHook, env_.hookLibraries);
    stages_.StartPictures([this, preprocessor](TPictureItem* item) { WorkOnPicture(*preprocessor, item); },
                          kQueuedPictures, control);
  }
  StartCaptionStages(control);
}

void TTranscodeRun::Encode(TOutputStream& ost, AVFrame* frame, AVPacket& packet) {
  if (avcodec_send_frame(ost.encoder.get(), frame) < 0)
    throw FFmpegException(ost.type == AVMEDIA_TYPE_VIDEO ? "Video encoding failed" : "Audio encoding failed");
  if (frame != nullptr && ost.video) HoldForPreview(ost, *frame);
  // As soon as the encoder gives something back, a picture it coded is offered.
  if (const int64_t codedUs = DrainEncoder(ost, packet); frame != nullptr && codedUs != AV_NOPTS_VALUE)
    OfferCodedPicture(ost, codedUs);
}

int64_t TTranscodeRun::DrainEncoder(TOutputStream& ost, AVPacket& packet) {
  AVCodecContext& enc = *ost.encoder;
  int64_t codedUs = AV_NOPTS_VALUE;
  for (;;) {
    const int received = avcodec_receive_packet(&enc, &packet);
    if (received == AVERROR_EOF) {
      // Some encoders give their statistics only once drained; others still
      // hold the line of their last packet, which is written already.
      if (ost.passLog != nullptr && enc.stats_out != nullptr && ost.passStatsWritten != enc.stats_out)
        std::fputs(enc.stats_out, ost.passLog);
      return codedUs;
    }
    if (received == AVERROR(EAGAIN)) return codedUs;
    if (received < 0)
      throw FFmpegException(ost.type == AVMEDIA_TYPE_VIDEO ? "Video encoding failed" : "Audio encoding failed");
    if (ost.type == AVMEDIA_TYPE_VIDEO) {
      videoBytes_ += packet.size;
      if (packet.pts != AV_NOPTS_VALUE) codedUs = av_rescale_q(packet.pts, enc.time_base, AV_TIME_BASE_Q);
      size_t size = 0;
      if (const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size); size >= 4)
        // The quality is a signed 32-bit number (negative when the encoder has none).
        ost.lastQuality = static_cast<float>(static_cast<std::int32_t>(AV_RL32(stats))) / FF_QP2LAMBDA;
      ost.codingErrors.Add(packet);
      std::lock_guard files(muxMutex_);  // one statistics file for every video stream
      videoStats_.Write(env_.settings.vstatsFileName, enc, packet, videoBytes_);
    } else {
      audioBytes_ += packet.size;
    }
    if (ost.passLog != nullptr && enc.stats_out != nullptr) {
      std::fputs(enc.stats_out, ost.passLog);
      ost.passStatsWritten = enc.stats_out;
    }
    packet.stream_index = ost.stream->index;
    av_packet_rescale_ts(&packet, enc.time_base, ost.stream->time_base);
    packet.time_base = ost.stream->time_base;
    WritePacket(ost, packet);
  }
}

void TTranscodeRun::WritePacket(TOutputStream& ost, AVPacket& packet) {
  if (ost.bitstreamFilters.empty()) return WriteFiltered(ost, packet);
  // The chain passes each packet on as far as it goes; filters may hold some back.
  const auto fail = [&](const AVBSFContext& filter, int error) {
    const std::string text = AvErrorText(std::string(filter.filter->name) + " failed for stream " +
                                             std::to_string(ost.stream->index) + ", codec " +
                                             (ost.streamCopy ? "copy" : avcodec_get_name(ost.stream->codecpar->codec_id)),
                                         error);
    if (env_.settings.exitOnError) throw FFmpegException(text);
    EngineLog(AV_LOG_ERROR, text);
  };
  const std::function<void(size_t, AVPacket*)> feed = [&](size_t index, AVPacket* input) {
    if (index == ost.bitstreamFilters.size()) return WriteFiltered(ost, *input);
    AVBSFContext& filter = *ost.bitstreamFilters[index];
    if (const int sent = av_bsf_send_packet(&filter, input); sent < 0) return fail(filter, sent);
    PacketPtr output = NewPacket();
    for (;;) {
      const int received = av_bsf_receive_packet(&filter, output.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      if (received < 0) return fail(filter, received);
      feed(index + 1, output.get());
    }
  };
  feed(0, &packet);
}

void TTranscodeRun::WriteFiltered(TOutputStream& ost, AVPacket& packet) {
  if (packet.pts != AV_NOPTS_VALUE) {
    // A picture or sound frame lasts until its end: the output reaches that
    // far. Video encoders leave the duration out; a picture lasts one tick.
    int64_t duration = std::max<int64_t>(packet.duration, 0);
    if (duration == 0 && ost.type == AVMEDIA_TYPE_VIDEO && ost.encoder)
      duration = av_rescale_q(1, ost.encoder->time_base, ost.stream->time_base);
    const int64_t endUs = av_rescale_q(packet.pts + duration, ost.stream->time_base, AV_TIME_BASE_Q);
    if (ost.endPtsUs == AV_NOPTS_VALUE || endUs > ost.endPtsUs) ost.endPtsUs = endUs;
  }
  AVFormatContext* ctx = env_.outputs[ost.fileIndex]->ctx.get();
  std::lock_guard lock(muxMutex_);
  const int written = av_interleaved_write_frame(ctx, &packet);
  if (written < 0) throw FFmpegException(AvErrorText("av_interleaved_write_frame()", written));
}

int64_t TTranscodeRun::OutputSize() {
  std::lock_guard lock(muxMutex_);
  AVIOContext* pb = env_.outputs[0]->ctx->pb;
  if (pb == nullptr) return 0;
  // What the muxer wrote so far, written out or not: the file's size (which
  // libavformat answers from what it last flushed, and which holds the end
  // after a muxer went back to fill in its header) or the write position.
  return std::max<int64_t>({avio_size(pb), avio_tell(pb), 0});
}

}  // namespace kx
