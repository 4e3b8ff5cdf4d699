// Opening an input with the pending settings, and opening it again the same
// way after it was closed while its task waited in the queue. Runs on the
// thread that sets the task up, or on the task's worker when it starts.
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "dvd/title_stream.h"
#include "engine/support/codec_lock.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/setup/dvd_input.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/setup/input_opener.h"
#include "engine/setup/input_streams.h"
#include "engine/component/main_thread_queue.h"

namespace kx {
namespace {

constexpr int64_t kSeekMarginUs = 1000000;

// Where an input's time line begins: its first picture when it has video.
// A DVD title delivered from a later chapter carries up to half a second of
// the previous chapter's sound before its first picture (the multiplexer
// leads audio), which would otherwise start the output with sound alone.
int64_t InputOrigin(const AVFormatContext& ctx) {
  for (unsigned i = 0; i < ctx.nb_streams; ++i) {
    const AVStream& stream = *ctx.streams[i];
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream.start_time != AV_NOPTS_VALUE &&
        !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
      return av_rescale_q(stream.start_time, stream.time_base, AV_TIME_BASE_Q);
  }
  return ctx.start_time != AV_NOPTS_VALUE ? ctx.start_time : 0;
}

// A demuxer context for `input`, not yet opened.
AVFormatContext* NewDemuxer(const TInputFile& input) {
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) throw FFmpegException("avformat_alloc_context failed");
  raw->iformat = input.format;  // a forced demuxer; avformat_open_input probes only without one
  return raw;
}

// Opens `raw` (which `input` then owns) as the opening record says, keeps
// its program and reads its stream information; throws FFmpegException
// naming the input.
void OpenDemuxer(TInputFile& input, AVFormatContext* raw, int verbose) {
  AVDictionary* dict = nullptr;
  av_dict_copy(&dict, input.openOptions.get(), 0);
  const int opened = OpenMediaInput(&raw, input.name, &dict, nullptr, input.dvdTitle ? &*input.dvdTitle : nullptr);
  av_dict_free(&dict);
  if (opened < 0) throw FFmpegException(AvErrorText(input.name, opened));
  input.ctx.reset(raw);
  if (input.programId != 0) KeepProgram(*raw, input.programId);
  int found = 0;
  {
    // Decoders are opened here too; on the main thread, queued calls of a
    // worker that holds the lock (a log line) keep running meanwhile.
    const auto lock = LockDraining(CodecLock());
    found = avformat_find_stream_info(raw, nullptr);
  }
  if (found < 0) {
    if (verbose >= 0) EngineLog(AV_LOG_VERBOSE, input.name + ": could not find codec parameters");
    throw FFmpegException(input.name + ": could not find codec parameters");
  }
  LabelDvdStreams(raw);
}

// Seeking lands on a packet, not on a picture that can be decoded alone: the
// target lies a second before the start time (longer than a DVD's groups of
// pictures), and the run drops what comes before the start time.
void SeekToTarget(const TInputFile& input, int verbose) {
  if (input.seekTargetUs == AV_NOPTS_VALUE) return;
  if (av_seek_frame(input.ctx.get(), -1, input.seekTargetUs, AVSEEK_FLAG_BACKWARD) < 0 && verbose > 0) {
    char text[64];
    std::snprintf(text, sizeof text, ": could not seek to position %0.3f", (input.seekTargetUs + kSeekMarginUs) / 1e6);
    EngineLog(AV_LOG_INFO, input.name + text);
  }
}

}  // namespace

void TInputFile::Closer::operator()(AVFormatContext* ctx) const { CloseMediaInput(&ctx); }

bool RewindInput(TInputFile& input, int64_t continueAtUs) {
  AVFormatContext* ctx = input.ctx.get();
  const int64_t origin = InputOrigin(*ctx);
  // Program and transport streams (a DVD title) seek by time only roughly and
  // lose the first tenth of a second of sound; they start at their first byte.
  const int64_t start = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
  const int sought = (ctx->iformat->flags & AVFMT_TS_DISCONT)
                         ? avformat_seek_file(ctx, -1, 0, 0, 0, AVSEEK_FLAG_BYTE)
                         : avformat_seek_file(ctx, -1, INT64_MIN, start, start, 0);
  if (sought < 0) return false;
  input.tsOffsetUs = continueAtUs - origin;
  return true;
}

bool TCustomFFmpeg::OpenInput(const std::string& name) {
  try {
    OpenInputFile(name);
    return true;
  } catch (const FFmpegException& error) {
    lastError_ = error.what();
    settings_.video.codecName.clear();
    settings_.audio.codecName.clear();
    settings_.subtitle.codecName.clear();
    settings_.videoChannel = 0;
    settings_.pgmyuvMode = false;
    return false;
  }
}

void TCustomFFmpeg::OpenInputFile(const std::string& name) {
  if (inputs_.size() >= kMaxInputFiles)
    throw FFmpegException("Too many input files (at most " + std::to_string(kMaxInputFiles) + ")");
  TInputFile input;
  input.name = name;
  if (!settings_.formatName.empty()) {
    input.format = av_find_input_format(settings_.formatName.c_str());
    if (input.format == nullptr) throw FFmpegException("Unknown input format: \"" + settings_.formatName + "\"");
    settings_.formatName.clear();
  }
  AVFormatContext* raw = NewDemuxer(input);
  try {
    ForceDecoders(*raw, settings_, *generic_);
  } catch (...) {
    avformat_free_context(raw);
    throw;
  }
  input.decoders = {raw->video_codec, raw->audio_codec, raw->subtitle_codec};
  settings_.pgmyuvMode = false;
  input.programId = std::exchange(settings_.programId, 0);
  input.loop = settings_.loopInput;

  DictionaryPtr& options = input.openOptions;
  options = generic_->FormatOptions(input.format != nullptr ? input.format->priv_class : nullptr, false);
  // The input's format parameters, for demuxers that take them (raw and device inputs).
  if (settings_.frameRate.den != 0)
    DictionarySet(options, "framerate",
                  (std::to_string(settings_.frameRate.num) + "/" + std::to_string(settings_.frameRate.den)).c_str());
  if (settings_.frameWidth > 0 && settings_.frameHeight > 0)
    DictionarySet(options, "video_size",
                  (std::to_string(settings_.frameWidth) + "x" + std::to_string(settings_.frameHeight)).c_str());
  if (settings_.framePixFmt != AV_PIX_FMT_NONE)
    DictionarySet(options, "pixel_format", av_get_pix_fmt_name(settings_.framePixFmt));
  DictionarySet(options, "sample_rate", std::to_string(settings_.audioSampleRate).c_str());
  DictionarySet(options, "channels", std::to_string(settings_.audioChannels).c_str());
  if (settings_.videoChannel != 0) DictionarySet(options, "channel", std::to_string(settings_.videoChannel).c_str());
  if (!settings_.videoStandard.empty()) DictionarySet(options, "standard", settings_.videoStandard.c_str());

  OpenDemuxer(input, raw, settings_.verbose);
  if (const TitleStream* title = DvdInputStream(raw)) input.dvdTitle = title->Param();
  input.tsScale = settings_.inputTsScale;
  // The input's own start is always taken off, so its time line begins at 0.
  const int64_t seekUs = settings_.startTimeUs + InputOrigin(*raw);
  if (settings_.startTimeUs != 0) {
    // Within a second of the origin the input is read from its start: a seek
    // there may land just behind the first picture and lose its group.
    if (seekUs - kSeekMarginUs > InputOrigin(*raw)) input.seekTargetUs = seekUs - kSeekMarginUs;
    SeekToTarget(input, settings_.verbose);
    settings_.startTimeUs = 0;
  }
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    AVStream& stream = *raw->streams[i];
    switch (stream.codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        TakeVideoGeometry(stream);
        NoteFrameRateDifference(stream);
        if (settings_.video.disable)
          stream.discard = AVDISCARD_ALL;
        else if (settings_.videoDiscard != 0 && stream.discard < AVDISCARD_ALL)
          stream.discard = static_cast<AVDiscard>(settings_.videoDiscard);
        break;
      case AVMEDIA_TYPE_AUDIO:
        TakeAudioFormat(stream);
        if (settings_.audio.disable) stream.discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (settings_.subtitle.disable) stream.discard = AVDISCARD_ALL;
        break;
      default:
        break;
    }
    input.streams.push_back({stream.codecpar->codec_id, stream.discard});
  }
  if (raw->duration > 0 && raw->duration > totalDurationUs_ && settings_.recordingTimeUs == INT64_MAX)
    totalDurationUs_ = raw->duration;
  input.tsOffsetUs = settings_.inputTsOffsetUs - (settings_.copyTs ? 0 : seekUs);
  if (settings_.verbose >= 0) av_dump_format(raw, static_cast<int>(inputs_.size()), name.c_str(), 0);

  inputs_.push_back(std::move(input));
  settings_.videoChannel = 0;
  settings_.video.codecName.clear();
  settings_.audio.codecName.clear();
  settings_.subtitle.codecName.clear();
}

void TCustomFFmpeg::CloseInputs() {
  for (TInputFile& input : inputs_) input.ctx.reset();
}

void TCustomFFmpeg::ReopenInputs() {
  for (TInputFile& input : inputs_) {
    if (input.ctx) continue;
    try {
      AVFormatContext* raw = NewDemuxer(input);
      UseDecoders(*raw, input.decoders[0], input.decoders[1], input.decoders[2]);
      OpenDemuxer(input, raw, settings_.verbose);
      // The outputs were made for the streams found at the set-up.
      AVFormatContext& ctx = *input.ctx;
      bool same = ctx.nb_streams == input.streams.size();
      for (unsigned i = 0; same && i < ctx.nb_streams; ++i) {
        same = ctx.streams[i]->codecpar->codec_id == input.streams[i].codec;
        ctx.streams[i]->discard = input.streams[i].discard;
      }
      if (!same) throw FFmpegException(input.name + ": its streams are not those it had when the conversion was set up");
      SeekToTarget(input, settings_.verbose);
    } catch (...) {
      input.ctx.reset();  // closed, so that a later attempt starts afresh
      throw;
    }
  }
}

void TCustomFFmpeg::TakeVideoGeometry(const AVStream& stream) {
  const AVCodecParameters& par = *stream.codecpar;
  settings_.frameWidth = par.width;
  settings_.frameHeight = par.height;
  AVRational sar = stream.sample_aspect_ratio.num != 0 ? stream.sample_aspect_ratio : par.sample_aspect_ratio;
  const double aspect = par.height > 0 ? av_q2d(sar) * par.width / par.height : 0;
  settings_.frameAspectRatio = aspect > 0 ? aspect : 4.0 / 3.0;
  const auto fmt = static_cast<AVPixelFormat>(par.format);
  settings_.framePixFmt = fmt == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : fmt;
  settings_.frameRate = stream.r_frame_rate;
}

void TCustomFFmpeg::TakeAudioFormat(const AVStream& stream) {
  const AVCodecParameters& par = *stream.codecpar;
  if (par.ch_layout.nb_channels > 0) settings_.audioChannels = par.ch_layout.nb_channels;
  if (par.sample_rate > 0) settings_.audioSampleRate = par.sample_rate;
  settings_.audioSampleFmt = static_cast<AVSampleFormat>(par.format);
}

}  // namespace kx
