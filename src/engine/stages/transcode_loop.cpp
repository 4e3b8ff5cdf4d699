// The packet loop of a run: which input to read next, time-stamp fixes,
// decoding and handing the results to the output stages, end of input and
// join mode. The run's thread.
#include <cinttypes>
#include <climits>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/time.h>
}

#include "engine/stages/audio_out.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/stages/source_quality.h"
#include "engine/stages/transcode_run.h"
#include "engine/stages/video_out.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/text_subtitles/text_subtitle_stage.h"

namespace kx {
namespace {

int64_t ToUs(int64_t value, AVRational timeBase) { return av_rescale_q(value, timeBase, AV_TIME_BASE_Q); }

// One picture's duration when the decoder does not tell it.
int64_t FrameDurationUs(const AVStream& stream, int repeat) {
  AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
  return av_rescale_q(2 + repeat, av_inv_q(rate), AVRational{1, 2 * AV_TIME_BASE});
}

}  // namespace

int64_t TTranscodeRun::EndUs() const {
  const int64_t recording = env_.settings.recordingTimeUs;
  return recording == INT64_MAX ? INT64_MAX : StartUs() + recording;
}

bool TTranscodeRun::FrameLimitReached(const TOutputStream& ost) const {
  const TPendingSettings& s = env_.settings;
  const int limit = ost.type == AVMEDIA_TYPE_VIDEO   ? s.maxVideoFrames
                    : ost.type == AVMEDIA_TYPE_AUDIO ? s.maxAudioFrames
                                                     : s.maxDataFrames;
  return ost.type != AVMEDIA_TYPE_SUBTITLE && ost.framesWritten >= limit;
}

bool TTranscodeRun::Loop(TRunControl& control) {
  // With a frame-count limit the loop must end on the very picture that
  // reaches it, as the frames written say: the pictures on their way count.
  const bool frameLimit = env_.settings.maxVideoFrames != INT_MAX;
  for (;;) {
    if (control.CheckPoint()) return false;
    if (frameLimit) stages_.DrainPictures();
    const TNextInput next = ChooseInput();
    switch (next.step) {
      case NextStep::End:
        return true;
      case NextStep::Wait:
        av_usleep(10000);
        continue;
      case NextStep::Read:
        break;
    }
    if (env_.settings.limitFileSize > 0) {
      std::lock_guard lock(muxMutex_);
      AVIOContext* pb = env_.outputs[0]->ctx->pb;
      if (pb != nullptr && avio_tell(pb) > env_.settings.limitFileSize) return true;
    }
    if (ReadPacket(next.file) == NextStep::End) return true;
  }
}

TTranscodeRun::TNextInput TTranscodeRun::ChooseInput() {
  if (env_.join) {
    for (const TOutputStream* ost : outputStreams_)
      if (FrameLimitReached(*ost)) return {NextStep::End};
    return {NextStep::Read, joinInput_};
  }
  double best = std::numeric_limits<double>::max();
  int file = -1;
  for (const TOutputStream* ost : outputStreams_) {
    const TInputStream& ist = inputStreams_[ost->source];
    const TInputFileState& input = inputFiles_[ist.fileIndex];
    if (ist.pastRecordingTime || input.endOfFile || input.noPacketNow) continue;
    if (FrameLimitReached(*ost)) return {NextStep::End};
    const double inputTime = ist.ptsUs / 1e6;
    const int64_t endPtsUs = ost->endPtsUs;
    const double outputTime = endPtsUs == AV_NOPTS_VALUE ? 0 : endPtsUs / 1e6;
    const double key = env_.settings.inputSync ? inputTime : outputTime;
    if (key < best) {
      best = key;
      file = ist.fileIndex;
    }
  }
  if (file >= 0) return {NextStep::Read, file};
  // No input has a packet for now: those that said so are asked again.
  bool waiting = false;
  for (TInputFileState& state : inputFiles_) {
    waiting = waiting || state.noPacketNow;
    state.noPacketNow = false;
  }
  return {waiting ? NextStep::Wait : NextStep::End};
}

TTranscodeRun::NextStep TTranscodeRun::ReadPacket(int fileIndex) {
  AVFormatContext* ctx = env_.inputs[fileIndex].ctx.get();
  TInputFileState& file = inputFiles_[fileIndex];
  AVPacket& packet = *packet_;
  const int read = av_read_frame(ctx, &packet);
  if (read == AVERROR(EAGAIN)) {
    file.noPacketNow = true;
    return NextStep::Read;
  }
  if (read < 0) {
    if (read != AVERROR_EOF) EngineLog(AV_LOG_VERBOSE, AvErrorText(env_.outputs.empty() ? "" : ctx->url, read));
    return EndOfInput(fileIndex);
  }
  for (TInputFileState& state : inputFiles_) state.noPacketNow = false;
  file.readThisPass = true;
  if (env_.settings.dumpPackets)
    av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, &packet, env_.settings.dumpHex, ctx->streams[packet.stream_index]);

  bool decoded = true;
  if (packet.stream_index < file.streamCount) {
    const int index = file.firstStream + packet.stream_index;
    TInputStream& ist = inputStreams_[index];
    // Streams that feed no output (a DVD's navigation data, tracks not
    // chosen) neither reach the outputs nor move the input's time line.
    const bool used = !ist.unassigned || ist.decodingNeeded;
    if (ist.stream->discard != AVDISCARD_ALL && used) {
      FixTimestamps(ist, packet);
      if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO && packet.dts != AV_NOPTS_VALUE)
        file.readClockUs = std::max(file.readClockUs, ToUs(packet.dts, ist.stream->time_base));
      const int64_t end = EndUs();
      if (end != INT64_MAX && packet.dts != AV_NOPTS_VALUE && ToUs(packet.dts, ist.stream->time_base) >= end) {
        ist.pastRecordingTime = true;
      } else {
        decoded = OutputPacket(index, &packet);
      }
    }
  }
  av_packet_unref(&packet);
  // The first report as soon as a picture is written, so that even a short
  // title is seen running; then one per interval.
  const int64_t now = av_gettime_relative();
  if (decoded && (lastReportUs_ == AV_NOPTS_VALUE || now - lastReportUs_ > env_.progressIntervalUs) &&
      ReportProgress(fileIndex, false))
    lastReportUs_ = now;
  return NextStep::Read;
}

void TTranscodeRun::FixTimestamps(TInputStream& ist, AVPacket& packet) {
  TInputFile& input = env_.inputs[ist.fileIndex];
  const AVRational timeBase = ist.stream->time_base;
  const AVMediaType type = ist.stream->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) {
    // Damage, not a jump: such a stamp is left for the decoder to fill in
    // and never moves the input's clock.
    if (const int forgotten = ForgetDamagedTimes(packet, timeBase, inputFiles_[ist.fileIndex].titleSpan)) {
      damagedTimestamps_ += forgotten;
      EngineLogFmt(AV_LOG_WARNING, "Damaged time stamp in stream #%d.%d, left to the decoder", ist.fileIndex,
                   ist.stream->index);
    }
  }
  const int64_t offset = av_rescale_q(input.tsOffsetUs, AV_TIME_BASE_Q, timeBase);
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += offset;
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += offset;
  const int index = ist.stream->index;
  if (index < kMaxStreams && input.tsScale[index] != 0) {
    if (packet.dts != AV_NOPTS_VALUE) packet.dts = std::llrint(packet.dts * input.tsScale[index]);
    if (packet.pts != AV_NOPTS_VALUE) packet.pts = std::llrint(packet.pts * input.tsScale[index]);
  }
  if (!(input.ctx->iformat->flags & AVFMT_TS_DISCONT) || packet.dts == AV_NOPTS_VALUE ||
      ist.nextDtsUs == AV_NOPTS_VALUE || env_.settings.copyTs)
    return;
  // A step back of less than a second is no new clock: a seek's first packet
  // may be the tail of an earlier frame, and cells and multiplexers overlap
  // by a few frames. The sync stages drop such overlaps; moving the offset
  // would move every later picture instead.
  constexpr int64_t kBackStepToleranceUs = AV_TIME_BASE;
  const int64_t dtsUs = ToUs(packet.dts, timeBase);
  const int64_t delta = dtsUs - ist.nextDtsUs;
  const auto threshold = static_cast<int64_t>(env_.settings.dtsDeltaThreshold * AV_TIME_BASE);
  if (std::llabs(delta) > threshold || dtsUs + kBackStepToleranceUs < ist.lastDtsUs) {
    input.tsOffsetUs -= delta;
    const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, timeBase);
    packet.dts -= shift;
    if (packet.pts != AV_NOPTS_VALUE) packet.pts -= shift;
    if (env_.settings.verbose >= 3)
      EngineLogFmt(AV_LOG_DEBUG, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64, delta,
                   input.tsOffsetUs);
  }
}

bool TTranscodeRun::OutputPacket(int streamIndex, AVPacket* packet) {
  TInputStream& ist = inputStreams_[streamIndex];
  const AVRational timeBase = ist.stream->time_base;
  if (packet != nullptr && packet->dts != AV_NOPTS_VALUE) {
    ist.lastDtsUs = ToUs(packet->dts, timeBase);
    ist.nextDtsUs = ist.lastDtsUs + (packet->duration > 0 ? ToUs(packet->duration, timeBase) : 0);
  }
  // Subpictures read as text are also copied where a stream copies them.
  if (!ist.decodingNeeded || (ist.readsCaptions && packet != nullptr)) {
    if (packet == nullptr) return true;
    if (packet->pts != AV_NOPTS_VALUE) ist.ptsUs = ToUs(packet->pts, timeBase);
    else if (packet->dts != AV_NOPTS_VALUE) ist.ptsUs = ist.lastDtsUs;
    if (ist.ptsUs >= StartUs())
      for (TOutputStream* ost : outputStreams_)
        if (ost->source == streamIndex && ost->active && ost->streamCopy) CopyPacket(*ost, ist, *packet);
    if (!ist.decodingNeeded) return true;
  }
  int result = 0;
  switch (ist.stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: result = DecodeVideo(streamIndex, packet); break;
    case AVMEDIA_TYPE_AUDIO: result = DecodeAudio(streamIndex, packet); break;
    case AVMEDIA_TYPE_SUBTITLE: DecodeSubtitle(streamIndex, packet); break;
    default: break;
  }
  if (env_.settings.rateEmu) {
    // Rate emulation: no faster than the input plays.
    const int64_t aheadUs = ist.ptsUs - (av_gettime_relative() - ist.wallStartUs);
    if (aheadUs > 1000) av_usleep(static_cast<unsigned>(aheadUs));
  }
  if (result >= 0) return true;
  const char* type = av_get_media_type_string(ist.stream->codecpar->codec_type);
  const std::string text = "Error while decoding stream #" + std::to_string(ist.fileIndex) + "." +
                           std::to_string(ist.stream->index) + " (" + (type ? type : "unknown") + ")";
  if (env_.settings.exitOnError) throw FFmpegException(text);
  if (env_.settings.verbose >= 0) EngineLog(AV_LOG_VERBOSE, text);
  return false;
}

int TTranscodeRun::DecodeFrames(TInputStream& ist, AVPacket* packet,
                                const std::function<void(AVFrame& frame, int64_t ptsUs)>& take) {
  AVCodecContext* decoder = ist.decoder.get();
  const int sent = avcodec_send_packet(decoder, packet);
  if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN)) return sent;
  AVFrame& frame = *decoded_;
  for (;;) {
    const int received = avcodec_receive_frame(decoder, &frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
    if (received < 0) return received;
    const int64_t ts = frame.best_effort_timestamp;
    const int64_t ptsUs = ts != AV_NOPTS_VALUE ? ToUs(ts, ist.stream->time_base)
                          : ist.nextPtsUs != AV_NOPTS_VALUE ? ist.nextPtsUs : ist.ptsUs;
    ist.ptsUs = ptsUs;
    take(frame, ptsUs);
    av_frame_unref(&frame);
  }
}

int TTranscodeRun::DecodeVideo(int streamIndex, AVPacket* packet) {
  TInputStream& ist = inputStreams_[streamIndex];
  const int result = DecodeFrames(ist, packet, [&](AVFrame& frame, int64_t ptsUs) {
    ist.nextPtsUs = ptsUs + (frame.pkt_duration > 0 ? ToUs(frame.pkt_duration, ist.stream->time_base)
                                                    : FrameDurationUs(*ist.stream, frame.repeat_pict));
    frame.pts = ptsUs;
    if (const int quality = SourceQuality(frame); quality > 0) frame.quality = quality;
    FramePtr picture = NewFrame();
    if (!picture) throw FFmpegException("Out of memory");
    av_frame_move_ref(picture.get(), &frame);
    if (ist.burnSource < 0) return stages_.Pictures().Send(TPictureItem::Picture(streamIndex, std::move(picture)));
    ist.delayed.push_back(std::move(picture));
    ReleaseDelayed(streamIndex, false);
  });
  if (result == 0 && packet == nullptr) {
    ReleaseDelayed(streamIndex, true);
    if (ist.deinterlacer) stages_.Pictures().Send(TPictureItem::DecoderDrained(streamIndex));
  }
  return result;
}

void TTranscodeRun::ReleaseDelayed(int streamIndex, bool all) {
  // Subpictures come up to about half a second after their pictures; two
  // seconds of pictures at most are held, so a title without sound still flows.
  constexpr int64_t kSubtitleLeadUs = 200000;
  constexpr size_t kMaxHeld = 50;
  TInputStream& ist = inputStreams_[streamIndex];
  const int64_t clock = inputFiles_[ist.fileIndex].readClockUs;
  while (!ist.delayed.empty() &&
         (all || ist.delayed.size() > kMaxHeld || ist.delayed.front()->pts + kSubtitleLeadUs <= clock)) {
    stages_.Pictures().Send(TPictureItem::Picture(streamIndex, std::move(ist.delayed.front())));
    ist.delayed.pop_front();
  }
}

int TTranscodeRun::DecodeAudio(int streamIndex, AVPacket* packet) {
  TInputStream& ist = inputStreams_[streamIndex];
  return DecodeFrames(ist, packet, [&](AVFrame& frame, int64_t ptsUs) {
    if (frame.sample_rate > 0) ist.nextPtsUs = ptsUs + int64_t{frame.nb_samples} * AV_TIME_BASE / frame.sample_rate;
    for (TOutputStream* ost : outputStreams_)
      if (ost->source == streamIndex && ost->active && ost->encodingNeeded) AudioOut(*ost, frame, ptsUs);
  });
}

void TTranscodeRun::DecodeSubtitle(int streamIndex, AVPacket* packet) {
  TInputStream& ist = inputStreams_[streamIndex];
  if (packet == nullptr) return;
  // Held from the start: an output that fails on it throws past the end.
  SubtitlePtr subtitle(new AVSubtitle{});
  int got = 0;
  // A subtitle never fails a conversion: a broken one is logged and left out.
  const int used = avcodec_decode_subtitle2(ist.decoder.get(), subtitle.get(), &got, packet);
  if (used < 0) {
    EngineLog(AV_LOG_ERROR, AvErrorText("Error while decoding subtitle", used));
    return;
  }
  if (!got) return;
  // A subtitle is shown as it is decoded: without a presentation time its
  // packet's decoding time serves, and without either it has no place.
  const AVRational base = ist.stream->time_base;
  const int64_t ptsUs = subtitle->pts != AV_NOPTS_VALUE ? subtitle->pts
                        : packet->pts != AV_NOPTS_VALUE ? ToUs(packet->pts, base)
                        : packet->dts != AV_NOPTS_VALUE ? ToUs(packet->dts, base)
                                                        : AV_NOPTS_VALUE;
  if (ptsUs == AV_NOPTS_VALUE) {
    if (env_.settings.exitOnError) throw FFmpegException("Subtitle packets must have a pts");
    EngineLog(AV_LOG_ERROR, "Subtitle packets must have a pts");
    return;
  }
  ist.ptsUs = ptsUs;
  if (ptsUs >= StartUs() && ptsUs < EndUs())
    for (TOutputStream* ost : outputStreams_)
      if (ost->source == streamIndex && ost->active && ost->encodingNeeded && !ost->captionText)
        SubtitleOut(*ost, *subtitle, ptsUs);
  // The caption stage times its captions itself, clipped to the output.
  if (ist.captions) ist.captions->Take(*subtitle, ptsUs);
  // The burner draws on the picture stage; it takes the subtitle over there.
  if (ist.burner) stages_.Pictures().Send(TPictureItem::Subtitle(streamIndex, std::move(subtitle), ptsUs));
}

void TTranscodeRun::CopyPacket(TOutputStream& ost, const TInputStream& ist, const AVPacket& packet) {
  if (ost.waitingForKeyFrame && !(packet.flags & AV_PKT_FLAG_KEY) && !env_.settings.copyInitialNonKeyframes &&
      ost.type != AVMEDIA_TYPE_SUBTITLE)
    return;
  ost.waitingForKeyFrame = false;
  AVPacket& out = *encoded_;
  CheckAv(av_packet_ref(&out, &packet), "av_packet_ref");
  const AVRational from = ist.stream->time_base;
  const AVRational to = ost.stream->time_base;
  const int64_t start = av_rescale_q(StartUs(), AV_TIME_BASE_Q, to);
  out.stream_index = ost.stream->index;
  out.pts = packet.pts != AV_NOPTS_VALUE ? av_rescale_q(packet.pts, from, to) - start : AV_NOPTS_VALUE;
  out.dts = packet.dts != AV_NOPTS_VALUE ? av_rescale_q(packet.dts, from, to) - start
                                         : av_rescale_q(ist.ptsUs, AV_TIME_BASE_Q, to) - start;
  out.duration = av_rescale_q(packet.duration, from, to);
  out.time_base = to;
  if (ost.type == AVMEDIA_TYPE_VIDEO) videoBytes_ += out.size;
  if (ost.type == AVMEDIA_TYPE_AUDIO) audioBytes_ += out.size;
  ++ost.framesWritten;
  WritePacket(ost, out);
}

TTranscodeRun::NextStep TTranscodeRun::EndOfInput(int fileIndex) {
  if (!env_.join && env_.inputs[fileIndex].loop && PlayAgain(fileIndex)) return NextStep::Read;
  inputFiles_[fileIndex].endOfFile = true;
  if (!env_.join) return env_.settings.shortest ? NextStep::End : NextStep::Read;
  // Join: this input is drained into the encoders, the next one continues
  // its time line after the last output time this one reached.
  const TInputFileState& file = inputFiles_[fileIndex];
  for (int s = file.firstStream; s < file.firstStream + file.streamCount; ++s)
    if (inputStreams_[s].decodingNeeded && !inputStreams_[s].finished) {
      OutputPacket(s, nullptr);
      inputStreams_[s].finished = true;
    }
  if (fileIndex + 1 >= static_cast<int>(inputFiles_.size())) return NextStep::End;
  // The next input continues from the sync positions this one's pictures reach.
  stages_.DrainPictures();
  SwitchJoinInput(fileIndex + 1);
  return NextStep::Read;
}

// A looped input starts again where this pass ended on the time line. Its
// decoders are drained first, so no picture of this pass is lost and none of
// the next pass is decoded against this one's references. The picture stage
// gets this pass's last pictures and the deinterlacer's end before the next
// pass's first, in its queue; nothing here reads what it changes, so the
// run's thread need not wait for it.
bool TTranscodeRun::PlayAgain(int fileIndex) {
  TInputFileState& file = inputFiles_[fileIndex];
  if (!file.readThisPass) return false;
  int64_t endUs = AV_NOPTS_VALUE;
  for (int s = file.firstStream; s < file.firstStream + file.streamCount; ++s) {
    TInputStream& ist = inputStreams_[s];
    if (ist.unassigned && !ist.decodingNeeded) continue;
    if (ist.decodingNeeded && ist.decoder) {
      OutputPacket(s, nullptr);
      avcodec_flush_buffers(ist.decoder.get());
    }
    const int64_t streamEndUs = ist.decodingNeeded ? ist.nextPtsUs : ist.nextDtsUs;
    if (streamEndUs != AV_NOPTS_VALUE) endUs = endUs == AV_NOPTS_VALUE ? streamEndUs : std::max(endUs, streamEndUs);
  }
  if (endUs == AV_NOPTS_VALUE || !RewindInput(env_.inputs[fileIndex], endUs)) return false;
  file.readThisPass = false;
  return true;
}

void TTranscodeRun::SwitchJoinInput(int next) {
  int64_t reachedUs = 0;
  for (const TOutputStream* ost : outputStreams_) {
    int64_t endUs = 0;
    if (ost->video) endUs = av_rescale_q(ost->video->syncPos, ost->encoder->time_base, AV_TIME_BASE_Q);
    else if (ost->audio) endUs = av_rescale_q(ost->audio->syncPos, ost->encoder->time_base, AV_TIME_BASE_Q);
    else if (const int64_t endPtsUs = ost->endPtsUs; endPtsUs != AV_NOPTS_VALUE) endUs = endPtsUs;
    reachedUs = std::max(reachedUs, endUs);
  }
  env_.inputs[next].tsOffsetUs += reachedUs + StartUs();
  const TInputFileState& file = inputFiles_[next];
  for (TOutputStream* ost : outputStreams_) {
    int source = -1;
    const int best = av_find_best_stream(env_.inputs[next].ctx.get(), ost->type, -1, -1, nullptr, 0);
    if (best >= 0) source = file.firstStream + best;
    if (source < 0 || inputStreams_[source].stream->discard == AVDISCARD_ALL) {
      ost->active = false;
      continue;
    }
    TInputStream& ist = inputStreams_[source];
    ist.unassigned = false;
    ist.decodingNeeded = ist.decodingNeeded || ost->encodingNeeded;
    ost->source = ost->sync = source;
    ost->active = true;
    ost->waitingForKeyFrame = true;
  }
  OpenDecoders();
  joinInput_ = next;
}

void TTranscodeRun::FlushInputs() {
  for (size_t i = 0; i < inputStreams_.size(); ++i) {
    TInputStream& ist = inputStreams_[i];
    if (!ist.decodingNeeded || ist.finished || !ist.decoder) continue;
    OutputPacket(static_cast<int>(i), nullptr);
    ist.finished = true;
  }
}

int64_t TTranscodeRun::PictureEndUs(const TOutputFile& file) {
  // The picture's end, or the sound's in a file without one.
  int64_t pictureEndUs = AV_NOPTS_VALUE, endUs = 0;
  for (const auto& ost : file.streams) {
    const int64_t streamEndUs = ost->endPtsUs;
    if (streamEndUs == AV_NOPTS_VALUE) continue;
    endUs = std::max(endUs, streamEndUs);
    if (ost->type == AVMEDIA_TYPE_VIDEO) pictureEndUs = std::max(pictureEndUs, streamEndUs);
  }
  return pictureEndUs != AV_NOPTS_VALUE ? pictureEndUs : endUs;
}

void TTranscodeRun::Finish() {
  // After a stop the stages take no more pictures, so what the decoders and
  // filters still hold is dropped; the encoders are drained.
  FlushInputs();
  for (TOutputStream* ost : outputStreams_)
    if (ost->encodingNeeded && ost->type == AVMEDIA_TYPE_AUDIO) FlushAudio(*ost);
  // The picture stage drains the filter graphs (WorkOnPicture), the encoders
  // their last frames; then the files are complete.
  stages_.FinishAll();
  FinishCaptions();
  for (auto& file : env_.outputs) {
    if (!file->headerWritten || file->trailerWritten) continue;
    file->trailerWritten = true;
    file->heldChapters.ReturnTo(*file->ctx, PictureEndUs(*file));
    CheckAv(av_write_trailer(file->ctx.get()), "av_write_trailer()");
    if (file->ctx->pb != nullptr) {
      avio_flush(file->ctx->pb);
      CheckAv(file->ctx->pb->error, file->name);
    }
    file->complete = true;
  }
  ReportProgress(-1, true);
}

}  // namespace kx
