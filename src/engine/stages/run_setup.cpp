// The start of a run: input stream table, mapping of input to output
// streams, stream copy and encoder set-up, decoders, chapters, metadata and
// headers. Worker thread; codecs open under the codec lock.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

#include "engine/stages/audio_out.h"
#include "engine/setup/chapter_list.h"
#include "engine/support/codec_lock.h"
#include "engine/support/codec_open.h"
#include "engine/support/codec_threads.h"
#include "engine/stages/deinterlacer.h"
#include "engine/setup/dvd_input.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/setup/input_streams.h"
#include "engine/stages/subtitle_burner.h"
#include "engine/stages/transcode_run.h"
#include "engine/stages/video_out.h"
#include "engine/text_subtitles/subrip_file.h"
#include "engine/text_subtitles/text_subtitle_stage.h"

namespace kx {
namespace {

// An encoder that cannot be found or opened; the stream mapping is logged
// before its text, so the stream it names can be looked up there.
class TEncoderOpenError : public TParametersRefused {
 public:
  using TParametersRefused::TParametersRefused;
};

// Gives the label used in stream names and messages; any type not listed, including
// AVMEDIA_TYPE_UNKNOWN, reads "Unknown".
const char* TypeName(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

// Builds the "#file.stream (Type)" label used in errors and the mapping log, e.g. file 0, stream
// 1, audio gives "#0.1 (Audio)".
std::string StreamName(int file, int stream, AVMediaType type) {
  return "#" + std::to_string(file) + "." + std::to_string(stream) + " (" + TypeName(type) + ")";
}

// Sound frames of 20 ms: shorter than a DV picture at 25 and 29.97 frames/s.
constexpr int kDvSoundFramesPerSecond = 50;

// DV allows one pixel format per frame size and rate (NTSC pictures are
// 4:1:1): `wanted` when it has a DV profile at that size, else the first of
// the encoder's formats that has one.
AVPixelFormat DvPixelFormat(const AVCodecContext& enc, int width, int height, AVPixelFormat wanted) {
  // `wanted` is tried first, so a format the options chose stays whenever DV has a profile for it
  // at this size and rate.
  if (av_dv_codec_profile2(width, height, wanted, enc.framerate)) return wanted;
  // The encoder's format list ends at AV_PIX_FMT_NONE; a null list skips the loop.
  for (const AVPixelFormat* format = enc.codec->pix_fmts; format && *format != AV_PIX_FMT_NONE; ++format)
    if (av_dv_codec_profile2(width, height, *format, enc.framerate)) return *format;
  // No format fits, so `wanted` comes back unchanged and the caller rebuilds nothing.
  return wanted;
}

}  // namespace

TTranscodeRun::TTranscodeRun(TRunEnvironment env, const TEngineCallbacks& callbacks)
    : env_(env), callbacks_(callbacks) {}

// CloseCodecs aborts the stages before it frees the codecs, so no stage thread still uses an
// encoder or decoder when it goes.
TTranscodeRun::~TTranscodeRun() { CloseCodecs(); }

// The order matters. Mapping indexes the input table. Encoder set-up marks encodingNeeded and
// decodingNeeded. Burning and caption reading then read encodingNeeded. Decoders open only for
// streams marked by then. Chapters are copied before WriteHeaders, which may take them back for
// the trailer.
void TTranscodeRun::BeginRun() {
  startWallUs_ = av_gettime_relative();
  // No progress report has been made yet in this run.
  lastReportUs_ = AV_NOPTS_VALUE;
  BuildInputTable();
  MapStreams();
  try {
    for (size_t k = 0; k < outputStreams_.size(); ++k) {
      TOutputStream& ost = *outputStreams_[k];
      TInputStream& ist = inputStreams_[ost.source];
      // Only the source's keys the output stream lacks are added; metadata the options set stays.
      av_dict_copy(&ost.stream->metadata, ist.stream->metadata, AV_DICT_DONT_OVERWRITE);
      ost.stream->disposition = ist.stream->disposition;
      if (ost.streamCopy)
        SetUpStreamCopy(ost, ist);
      else
        SetUpEncoding(ost, ist, static_cast<int>(k));
    }
  } catch (const TEncoderOpenError&) {
    // The mapping is logged before an encoder error goes on, so the stream named in its text can
    // be found. Other errors pass through without it.
    LogStreamMapping();
    throw;
  }
  SetUpSubtitleBurning();
  SetUpCaptionReading();
  OpenDecoders();
  CopyMetadataMaps();
  CopyChapters();
  WriteHeaders();
  // On success the mapping is logged once more, after the headers are written.
  LogStreamMapping();
}

// Puts the streams of every input file into one flat table, in file order.
// inputFiles_[f].firstStream is the file's offset in it. For example, files of 3 and 2 streams get
// offsets 0 and 3, so stream #1.1 is entry 4.
void TTranscodeRun::BuildInputTable() {
  inputStreams_.clear();
  inputFiles_.clear();
  for (size_t f = 0; f < env_.inputs.size(); ++f) {
    AVFormatContext* ctx = env_.inputs[f].ctx.get();
    TInputFileState state;
    state.firstStream = static_cast<int>(inputStreams_.size());
    state.streamCount = static_cast<int>(ctx->nb_streams);
    // Only DVD title inputs get a title span; other files keep the state's defaults.
    if (env_.inputs[f].dvdTitle) TakeTitleSpan(env_.inputs[f], state);
    inputFiles_.push_back(state);
    for (unsigned s = 0; s < ctx->nb_streams; ++s) {
      TInputStream ist;
      ist.fileIndex = static_cast<int>(f);
      ist.stream = ctx->streams[s];
      ist.wallStartUs = av_gettime_relative();
      inputStreams_.push_back(std::move(ist));
    }
  }
}

// Takes the union of the title's chapters, in microseconds, as the title's span. It is recorded
// only when it lines up with the stream's own start time.
void TTranscodeRun::TakeTitleSpan(const TInputFile& input, TInputFileState& state) const {
  // The reader lists the title's chapters on its stream's clock, from the
  // program chain's playback times.
  const AVFormatContext& ctx = *input.ctx;
  if (ctx.nb_chapters == 0) return;
  // With at least one chapter both sentinels are replaced in the loop below.
  int64_t startUs = INT64_MAX, endUs = INT64_MIN;
  for (unsigned c = 0; c < ctx.nb_chapters; ++c) {
    const AVChapter& chapter = *ctx.chapters[c];
    startUs = std::min(startUs, av_rescale_q(chapter.start, chapter.time_base, AV_TIME_BASE_Q));
    endUs = std::max(endUs, av_rescale_q(chapter.end, chapter.time_base, AV_TIME_BASE_Q));
  }
  // Playback times of 0 tell nothing; a first cell without a start time
  // leaves the stream on a clock of its own, which the chapters are not on.
  constexpr int64_t kStartSlackUs = 1000000;
  // The span is refused when it is empty, when the file has no start time, or when its start is
  // more than 1 s from the file's start time. For example, chapters from 0.3 s with a start time
  // of 0.5 s are kept; with a start time of 10 s they are dropped.
  if (endUs <= startUs || ctx.start_time == AV_NOPTS_VALUE || std::llabs(ctx.start_time - startUs) > kStartSlackUs)
    return;
  state.titleSpan = {startUs, endUs};
  // An end time is set only for a title read once and not joined, shifted onto the run's clock by
  // the input's timestamp offset.
  if (!env_.join && !input.loop) state.titleEndUs = endUs + input.tsOffsetUs;
}

// Gives each output stream a source input stream and a sync stream, either from the explicit maps
// or by automatic choice.
void TTranscodeRun::MapStreams() {
  outputStreams_.clear();
  for (size_t f = 0; f < env_.outputs.size(); ++f) {
    TOutputFile& file = *env_.outputs[f];
    // An output without streams is dumped first, so the log shows which file it is.
    if (file.streams.empty()) {
      av_dump_format(file.ctx.get(), static_cast<int>(f), file.name.c_str(), 1);
      throw FFmpegException("Output file #" + std::to_string(f) + " does not contain any stream");
    }
    for (auto& ost : file.streams) {
      ost->fileIndex = static_cast<int>(f);
      // outputStreams_ lists the outputs in file order, then stream order. Map k and the two-pass
      // log index k both refer to this order.
      outputStreams_.push_back(ost.get());
    }
  }
  const std::vector<TStreamMap>& maps = env_.settings.streamMaps;
  // Turns a (file, stream) pair into an index into the flat table, throwing when either number is
  // out of range. `what` names the kind of stream in the message.
  const auto inputIndex = [&](int file, int stream, const char* what) {
    if (file < 0 || file >= static_cast<int>(inputFiles_.size()) || stream < 0 ||
        stream >= inputFiles_[file].streamCount)
      throw FFmpegException(std::string("Could not find ") + what + " stream #" + std::to_string(file) + "." +
                            std::to_string(stream));
    return inputFiles_[file].firstStream + stream;
  };
  // Maps are all or nothing: one per output stream, in the order of outputStreams_.
  if (!maps.empty() && maps.size() != outputStreams_.size())
    throw FFmpegException("Number of stream maps must match number of output streams");

  for (size_t k = 0; k < outputStreams_.size(); ++k) {
    TOutputStream& ost = *outputStreams_[k];
    int source = -1, sync = -1;
    if (!maps.empty()) {
      source = inputIndex(maps[k].fileIndex, maps[k].streamIndex, "input");
      // The sync stream is range-checked like the source, but its type is not compared.
      sync = inputIndex(maps[k].syncFileIndex, maps[k].syncStreamIndex, "sync");
      const AVMediaType inputType = inputStreams_[source].stream->codecpar->codec_type;
      // A map must join streams of the same media type.
      if (inputType != ost.type)
        throw FFmpegException("Codec type mismatch for mapping " +
                              StreamName(maps[k].fileIndex, maps[k].streamIndex, inputType) +
                              " -> " + StreamName(ost.fileIndex, ost.stream->index, ost.type));
    } else {
      // Each file's own choice first (the stream the stream-information pass saw
      // most of), then any other unassigned stream of the type.
      for (size_t f = 0; f < inputFiles_.size() && source < 0; ++f) {
        // When joining, only the first file's streams are chosen from automatically.
        if (env_.join && f != 0) break;
        // A negative result means the file has no stream of this type.
        const int best = av_find_best_stream(env_.inputs[f].ctx.get(), ost.type, -1, -1, nullptr, 0);
        const int index = best >= 0 ? inputFiles_[f].firstStream + best : -1;
        // The file's best stream is taken only when no earlier output holds it and it is not
        // discarded.
        if (index >= 0 && inputStreams_[index].unassigned && inputStreams_[index].stream->discard != AVDISCARD_ALL)
          source = index;
        // Otherwise the file's first free, not discarded stream of the type is used.
        for (int s = 0; s < inputFiles_[f].streamCount && source < 0; ++s) {
          const TInputStream& ist = inputStreams_[inputFiles_[f].firstStream + s];
          if (ist.unassigned && ist.stream->codecpar->codec_type == ost.type && ist.stream->discard != AVDISCARD_ALL)
            source = inputFiles_[f].firstStream + s;
        }
      }
      // As a last resort, and not when joining, a stream already assigned may be reused. The scan
      // runs from the end, so the highest-indexed matching stream in the table wins.
      if (source < 0 && !env_.join)
        for (int i = static_cast<int>(inputStreams_.size()) - 1; i >= 0 && source < 0; --i)
          if (inputStreams_[i].stream->codecpar->codec_type == ost.type &&
              inputStreams_[i].stream->discard != AVDISCARD_ALL)
            source = i;
      if (source < 0)
        throw FFmpegException("Could not find input stream matching output stream " +
                              StreamName(ost.fileIndex, ost.stream->index, ost.type));
      // An automatic mapping syncs a stream to itself.
      sync = source;
    }
    // Marking the source taken steers later outputs of the same type to other streams.
    inputStreams_[source].unassigned = false;
    ost.source = source;
    ost.sync = sync;
    ost.active = true;
  }
}

// Makes the output stream carry the input's packets unchanged: it copies the codec parameters and
// keeps the tag, aspect and rates the options set.
void TTranscodeRun::SetUpStreamCopy(TOutputStream& ost, const TInputStream& ist) {
  AVCodecParameters* par = ost.stream->codecpar;
  // The tag and aspect the output had are saved first, because avcodec_parameters_copy overwrites
  // both.
  const uint32_t tag = par->codec_tag;
  const AVRational sar = ost.stream->sample_aspect_ratio;
  CheckAv(avcodec_parameters_copy(par, ist.stream->codecpar), "avcodec_parameters_copy");
  const AVOutputFormat* format = env_.outputs[ost.fileIndex]->ctx->oformat;
  // A tag chosen for the output always wins.
  if (tag != 0) {
    par->codec_tag = tag;
  } else {
    const uint32_t sourceTag = ist.stream->codecpar->codec_tag;
    // The source tag is kept when the format has no tag table, when the tag maps back to the same
    // codec there, or when the format has no tag for the codec. Otherwise it becomes 0.
    const bool keep = format->codec_tag == nullptr || av_codec_get_id(format->codec_tag, sourceTag) == par->codec_id ||
                      av_codec_get_tag(format->codec_tag, par->codec_id) == 0;
    par->codec_tag = keep ? sourceTag : 0;
  }
  // Packets keep the input's time base, so their timestamps need no rescaling here.
  ost.stream->time_base = ist.stream->time_base;
  switch (ost.type) {
    case AVMEDIA_TYPE_VIDEO:
      if (env_.customHook) throw FFmpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      if (!env_.hookLibraries.empty()) throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      if (env_.previewFlags.load() != 0)
        throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
      // A nonzero aspect set on the output wins; otherwise the input's is used. The aspect is also
      // written into codecpar.
      ost.stream->sample_aspect_ratio = sar.num != 0 ? sar : ist.stream->sample_aspect_ratio;
      par->sample_aspect_ratio = ost.stream->sample_aspect_ratio;
      ost.stream->avg_frame_rate = ist.stream->avg_frame_rate;
      break;
    case AVMEDIA_TYPE_AUDIO:
      // Any volume setting but 256 throws, since copied audio is never decoded.
      if (env_.settings.audioVolume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      // block_align is cleared for AC-3 and for MP3 whose block_align is 1.
      if ((par->codec_id == AV_CODEC_ID_MP3 && par->block_align == 1) || par->codec_id == AV_CODEC_ID_AC3)
        par->block_align = 0;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      // Only video, audio and subtitle streams can be copied; data and attachments throw.
      throw FFmpegException("invalid codec_type of output stream");
  }
}

// Prepares an encoded output. It marks the output for encoding and its source for decoding, builds
// the video filter graph that fixes the frame size, sets up two-pass logging and opens the
// encoder.
void TTranscodeRun::SetUpEncoding(TOutputStream& ost, TInputStream& ist, int index) {
  ost.encodingNeeded = true;
  ist.decodingNeeded = true;
  AVCodecContext& enc = *ost.encoder;
  const AVCodecParameters& source = *ist.stream->codecpar;
  // A bit depth the options chose stays; only 0 takes the source's.
  if (enc.bits_per_raw_sample == 0) enc.bits_per_raw_sample = source.bits_per_raw_sample;
  enc.chroma_sample_location = source.chroma_location;
  if (ost.type == AVMEDIA_TYPE_VIDEO) {
    if (enc.pix_fmt == AV_PIX_FMT_NONE)
      throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
    ost.video = std::make_unique<TVideoOut>();
    // One deinterlacer per input stream, shared by every output fed from it.
    if (env_.settings.doDeinterlace && !ist.deinterlacer) ist.deinterlacer = std::make_unique<TDeinterlacer>();
    TFilterGraphSpec& spec = ost.video->spec;
    spec.crop = TCropBands{ost.cropTop, ost.cropBottom, ost.cropLeft, ost.cropRight};
    spec.sourceWidth = source.width;
    spec.sourceHeight = source.height;
    // An encoder size of 0 means source minus crop. For example, a width of 720 cropped by 8 on
    // each side gives 704.
    spec.width = enc.width > 0 ? enc.width : source.width - ost.cropLeft - ost.cropRight;
    spec.height = enc.height > 0 ? enc.height : source.height - ost.cropTop - ost.cropBottom;
    spec.format = enc.pix_fmt;
    spec.scalerFlags = env_.generic.ScalerFlags();
    spec.text = ost.filterText;
    // A source of unknown format is built into the graph as YUV420P.
    const auto sourceFormat = static_cast<AVPixelFormat>(source.format);
    // The graph is rebuilt whenever the format changes. The encoder's size is always taken from
    // the graph's output, not from spec.
    const auto build = [&] {
      ost.video->graph.Build(spec, source.width, source.height,
                             sourceFormat == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : sourceFormat,
                             source.sample_aspect_ratio);
      enc.width = ost.video->graph.OutputWidth();
      enc.height = ost.video->graph.OutputHeight();
    };
    build();
    // The frame size is known only now: the filter text may pad or scale.
    if (enc.codec_id == AV_CODEC_ID_DVVIDEO && enc.codec) {
      const AVPixelFormat dv = DvPixelFormat(enc, enc.width, enc.height, enc.pix_fmt);
      if (dv != enc.pix_fmt) {
        // The encoder and the graph spec switch together, and the rebuild makes the graph deliver
        // the DV format.
        enc.pix_fmt = spec.format = dv;
        build();
      }
    }
    // The display aspect is of the frames as encoded, so their pixel shape follows that size too.
    if (const AVRational sar = SampleAspect(ost.displayAspect, enc.width, enc.height); sar.num > 0)
      enc.sample_aspect_ratio = ost.stream->sample_aspect_ratio = sar;
  } else if (ost.type == AVMEDIA_TYPE_AUDIO) {
    ost.audio = std::make_unique<TAudioOut>();
  }
  // Two-pass files are set up before the encoder opens, because stats_in and the "stats" option
  // must be in place when it opens.
  SetUpTwoPass(ost, index);
  OpenEncoder(ost);
}

// Sets up the two-pass statistics file. Its name is the base name, a dash, the output index and
// ".log". For example, with no name given, output 2 uses "ffmpeg2pass-2.log".
void TTranscodeRun::SetUpTwoPass(TOutputStream& ost, int index) {
  AVCodecContext& enc = *ost.encoder;
  if (!(enc.flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  const std::string base = env_.settings.passLogFileName.empty() ? "ffmpeg2pass" : env_.settings.passLogFileName;
  std::string name = base + "-" + std::to_string(index) + ".log";
  // ost.codec is still unset when no encoder was chosen by name, so it is looked up by id as
  // OpenEncoder will do.
  const AVCodec* codec = ost.codec != nullptr ? ost.codec : avcodec_find_encoder(enc.codec_id);
  // x264 writes and reads its statistics file itself and leaves stats_out empty.
  const bool encoderOwnsLog = codec != nullptr && std::string_view(codec->name) == "libx264";
  if (encoderOwnsLog) {
    // A "stats" path chosen in the options wins and also names the file checked below; otherwise
    // the encoder is given the default name.
    if (const AVDictionaryEntry* chosen = av_dict_get(ost.encoderOptions.get(), "stats", nullptr, 0))
      name = chosen->value;
    else
      DictionarySet(ost.encoderOptions, "stats", name.c_str());
  }
  // When both pass flags are set, this pass-1 branch is taken.
  if (enc.flags & AV_CODEC_FLAG_PASS1) {
    if (encoderOwnsLog) return;
    // The file handle is kept in ost.passLog for the stats the encoder writes.
    ost.passLog = std::fopen(name.c_str(), "wb");
    if (ost.passLog == nullptr) throw FFmpegException("Cannot write log file " + name + " for pass-1 encoding");
    return;
  }
  std::ifstream in(name, std::ios::binary);
  // The file must be readable in pass 2 even for libx264, which reads it itself.
  if (!in) throw FFmpegException("Cannot read file: Error reading log file \"" + name + "\" for pass-2 encoding");
  if (encoderOwnsLog) return;
  std::ostringstream text;
  text << in.rdbuf();
  // stats_in points into passStats, so that string must stay unchanged for as long as the encoder
  // may read it.
  ost.passStats = text.str();
  enc.stats_in = ost.passStats.data();
}

// Finds and opens the output's encoder, then copies what the opened encoder settled into the
// stream and sets up audio buffering.
void TTranscodeRun::OpenEncoder(TOutputStream& ost) {
  AVCodecContext& enc = *ost.encoder;
  const std::string name = StreamName(ost.fileIndex, ost.stream->index, ost.type);
  if (ost.codec == nullptr) ost.codec = avcodec_find_encoder(enc.codec_id);
  if (ost.codec == nullptr) {
    throw TEncoderOpenError("Encoder (codec id " + std::to_string(enc.codec_id) + ") not found for output stream " +
                            name);
  }
  // The encoder takes the tag already in the stream's parameters.
  enc.codec_tag = ost.stream->codecpar->codec_tag;
  // A count the options chose stays.
  if (enc.thread_count == 0) enc.thread_count = CodecThreadCount(*ost.codec, env_.tasksAtOnce, enc.height);
  try {
    // The options are moved into OpenCodec, so ost.encoderOptions is empty afterwards.
    OpenCodec(enc, *ost.codec, std::move(ost.encoderOptions), "output stream " + name);
  } catch (const FFmpegException& error) {
    // The cause, which the text below sends the user to.
    EngineLog(AV_LOG_ERROR, error.what());
    // TEncoderOpenError makes BeginRun log the stream mapping before the error goes on.
    throw TEncoderOpenError("Error while opening encoder for output stream " + name +
                            " - maybe incorrect parameters such as bit_rate, rate, width or height. Please check "
                            "error log message to find out more detail information.");
  }
  // The stream now describes the encoder as opened, including any extradata.
  CheckAv(avcodec_parameters_from_context(ost.stream->codecpar, &enc), "avcodec_parameters_from_context");
  ost.stream->time_base = enc.time_base;
  if (ost.type == AVMEDIA_TYPE_VIDEO) ost.stream->avg_frame_rate = enc.framerate;
  // Adds each encoder's extradata size to the run's running total.
  extraBytes_ += enc.extradata_size;
  if (ost.type == AVMEDIA_TYPE_AUDIO) {
    // For the DV muxer each picture gets its own sound. At 48000 Hz this gives 960 samples (20 ms)
    // per frame; the max keeps the count at 1 or more.
    if (std::string_view(env_.outputs[ost.fileIndex]->ctx->oformat->name) == "dv") {
      ost.audio->soundForEveryPicture = true;
      ost.audio->variableFrameSamples = std::max(enc.sample_rate / kDvSoundFramesPerSecond, 1);
    }
    // The FIFO starts at the encoder's frame size, or at 1024 samples when the frame size is
    // smaller, e.g. 0.
    ost.audio->fifo.reset(av_audio_fifo_alloc(enc.sample_fmt, enc.ch_layout.nb_channels, std::max(enc.frame_size, 1024)));
    if (!ost.audio->fifo) throw FFmpegException("av_fifo_alloc fail");
  }
}

// Each encoded video output whose file asks for burning takes the first bitmap subtitle stream of
// its source's file. The loop stops once burnSource is set, so a source shared by two outputs is
// given one subtitle stream.
void TTranscodeRun::SetUpSubtitleBurning() {
  for (TOutputStream* ost : outputStreams_) {
    if (ost->type != AVMEDIA_TYPE_VIDEO || !ost->encodingNeeded || !env_.outputs[ost->fileIndex]->burnSubtitles)
      continue;
    TInputStream& video = inputStreams_[ost->source];
    const TInputFileState& file = inputFiles_[video.fileIndex];
    for (int s = file.firstStream; s < file.firstStream + file.streamCount && video.burnSource < 0; ++s) {
      TInputStream& ist = inputStreams_[s];
      const AVCodecDescriptor* desc = avcodec_descriptor_get(ist.stream->codecpar->codec_id);
      if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || ist.stream->discard == AVDISCARD_ALL ||
          desc == nullptr || !(desc->props & AV_CODEC_PROP_BITMAP_SUB))
        continue;
      ist.decodingNeeded = true;
      // A subtitle stream gets one burner, sized to the subtitle's picture, however many videos it
      // feeds.
      if (!ist.burner) ist.burner = std::make_unique<TSubtitleBurner>(ist.stream->codecpar->width, ist.stream->codecpar->height);
      video.burnSource = s;
    }
  }
}

// True when an encoded output fed from this input stream wants the source's quality.
bool TTranscodeRun::FeedsSourceQuality(int streamIndex) const {
  for (const TOutputStream* ost : outputStreams_)
    if (ost->source == streamIndex && ost->encodingNeeded && ost->sourceQuality) return true;
  return false;
}

// Opens a decoder for each input stream marked decodingNeeded. A subtitle stream that fails is
// dropped along with its burn and caption links.
void TTranscodeRun::OpenDecoders() {
  for (size_t i = 0; i < inputStreams_.size(); ++i) {
    TInputStream& ist = inputStreams_[i];
    if (!ist.decodingNeeded) continue;
    const AVCodecParameters& par = *ist.stream->codecpar;
    const bool subtitle = par.codec_type == AVMEDIA_TYPE_SUBTITLE;
    const std::string name = StreamName(ist.fileIndex, ist.stream->index, par.codec_type);
    try {
      const AVCodec* codec = InputDecoder(*env_.inputs[ist.fileIndex].ctx, par);
      if (codec == nullptr)
        throw FFmpegException("Decoder (codec id " + std::to_string(par.codec_id) + ") not found for input stream " +
                              name);
      ist.decoder = NewCodecContext(codec, "input stream " + name);
      CheckAv(avcodec_parameters_to_context(ist.decoder.get(), &par), "avcodec_parameters_to_context");
      // Packet timestamps reach the decoder in the stream's own time base.
      ist.decoder->pkt_timebase = ist.stream->time_base;
      ist.decoder->thread_count = CodecThreadCount(*codec, env_.tasksAtOnce);
      // Mirrors the stream's discard level onto frame skipping.
      ist.decoder->skip_frame = ist.stream->discard;  // "vdt": the decoder leaves such pictures out
      // The block parameters read by SourceQuality are exported only for streams that need them.
      if (FeedsSourceQuality(static_cast<int>(i))) ist.decoder->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
      DictionaryPtr options = env_.generic.CodecOptions(par.codec_type, codec, false);
      if (par.codec_id == AV_CODEC_ID_DVD_SUBTITLE) {
        // The options go through a raw pointer because AddDvdSubtitleOptions fills an
        // AVDictionary**, and are taken back afterwards.
        AVDictionary* raw = options.release();
        AddDvdSubtitleOptions(env_.inputs[ist.fileIndex].ctx.get(), &raw);
        options.reset(raw);
      }
      try {
        OpenCodec(*ist.decoder, *codec, std::move(options), "input stream " + name);
      } catch (const FFmpegException& error) {
        EngineLog(AV_LOG_ERROR, error.what());  // the cause of the text below
        throw FFmpegException("Error while opening decoder for input stream " + name);
      }
    } catch (const FFmpegException& error) {
      // A subtitle never fails a conversion: its pictures are left out.
      if (!subtitle || (!ist.burner && !ist.readsCaptions)) throw;
      EngineLog(AV_LOG_ERROR, error.what());
      ist.decoder.reset();
      ist.decodingNeeded = false;
      ist.burner.reset();
      ist.readsCaptions = false;
      // Videos pointing at the dropped subtitle stop burning.
      for (TInputStream& other : inputStreams_)
        if (other.burnSource == static_cast<int>(i)) other.burnSource = -1;
    }
  }
}

// Copies file-level metadata from one input to one output for each map, after checking both
// indexes. Keys the output already has stay.
void TTranscodeRun::CopyMetadataMaps() {
  for (const TMetaDataMap& map : env_.settings.metaDataMaps) {
    const std::string numbers = "map_meta_data(" + std::to_string(map.outFile) + "," + std::to_string(map.inFile) + ")";
    if (map.outFile < 0 || map.outFile >= static_cast<int>(env_.outputs.size()))
      throw FFmpegException("Invalid output file index " + std::to_string(map.outFile) + " " + numbers);
    if (map.inFile < 0 || map.inFile >= static_cast<int>(env_.inputs.size()))
      throw FFmpegException("Invalid input file index " + std::to_string(map.inFile) + " " + numbers);
    av_dict_copy(&env_.outputs[map.outFile]->ctx->metadata, env_.inputs[map.inFile].ctx->metadata,
                 AV_DICT_DONT_OVERWRITE);
  }
}

void TTranscodeRun::CopyChapters() {
  // Chapters are copied only where they overlap the window from the start time to the start plus
  // the recording time, and each is shifted to begin at the window's start.
  const int64_t startUs = StartUs();
  const int64_t recordingUs = env_.settings.recordingTimeUs;
  for (const TInputFile& input : env_.inputs)
    for (unsigned c = 0; c < input.ctx->nb_chapters; ++c) {
      const AVChapter& chapter = *input.ctx->chapters[c];
      // The window is moved onto each input's clock and into the chapter's time base. For example,
      // a start of 10 s, offset 0 and time base 1/1000 give 10000, and a chapter from 5000 to
      // 15000 becomes 0 to 5000.
      const int64_t windowStart = av_rescale_q(startUs - input.tsOffsetUs, AV_TIME_BASE_Q, chapter.time_base);
      // A recording time of INT64_MAX means no end, so the window stays open.
      const int64_t windowEnd = recordingUs == INT64_MAX ? INT64_MAX
                                : av_rescale_q(startUs + recordingUs - input.tsOffsetUs, AV_TIME_BASE_Q, chapter.time_base);
      if (chapter.end <= windowStart || chapter.start >= windowEnd) continue;
      // Each chapter that overlaps goes to every output file.
      for (auto& output : env_.outputs) {
        AVChapter* copy = AppendChapter(*output->ctx, chapter.id, chapter.time_base,
                                        std::max<int64_t>(0, chapter.start - windowStart),
                                        std::min(windowEnd, chapter.end) - windowStart);
        if (copy == nullptr || av_dict_copy(&copy->metadata, chapter.metadata, 0) < 0)
          throw FFmpegException("Out of memory");
      }
    }
}

// Builds each stream's bitstream filter chain, writes the final parameters to the stream, then
// writes each file's header.
void TTranscodeRun::WriteHeaders() {
  for (size_t f = 0; f < env_.outputs.size(); ++f) {
    TOutputFile& file = *env_.outputs[f];
    for (auto& ost : file.streams) {
      // The bitstream filters see the stream as the encoder or the source made it.
      const AVCodecParameters* in = ost->stream->codecpar;
      AVRational timeBase = ost->stream->time_base;
      for (const TBitstreamFilter& named : ost->filterChain) {
        AVBSFContext* raw = nullptr;
        CheckAv(av_bsf_alloc(av_bsf_get_by_name(named.name.c_str()), &raw), named.name);
        BitstreamFilterPtr filter(raw);
        CheckAv(avcodec_parameters_copy(filter->par_in, in), named.name);
        filter->time_base_in = timeBase;
        // Arguments are set only on filters that have private options; for the others they are
        // ignored.
        if (!named.args.empty() && filter->filter->priv_class != nullptr)
          CheckAv(av_set_options_string(filter->priv_data, named.args.c_str(), "=", ":"), named.name);
        CheckAv(av_bsf_init(filter.get()), named.name);
        in = filter->par_out;
        timeBase = filter->time_base_out;
        ost->bitstreamFilters.push_back(std::move(filter));
      }
      // Muxers see the stream as the last filter leaves it.
      if (!ost->bitstreamFilters.empty()) CheckAv(avcodec_parameters_copy(ost->stream->codecpar, in), "bsf");
    }
    // For formats that take chapters at the trailer, the chapters are moved out of the context
    // before the header is written.
    if (TakesChaptersAtTrailer(*file.ctx->oformat)) file.heldChapters.TakeFrom(*file.ctx);
    AVDictionary* options = nullptr;
    // A copy is passed because avformat_write_header takes out the options it uses, so
    // formatOptions stays whole.
    av_dict_copy(&options, file.formatOptions.get(), 0);
    const int written = avformat_write_header(file.ctx.get(), &options);
    av_dict_free(&options);
    if (written < 0) {
      EngineLog(AV_LOG_ERROR, AvErrorText(file.name, written));  // the cause
      throw TParametersRefused("Could not write header for output file #" + std::to_string(f) +
                               " (incorrect codec parameters ?)");
    }
    // Marks the file as having a written header.
    file.headerWritten = true;
  }
}

// Every output is always dumped. The mapping lines follow only when verbosity is 0 or more.
void TTranscodeRun::LogStreamMapping() {
  for (size_t f = 0; f < env_.outputs.size(); ++f)
    av_dump_format(env_.outputs[f]->ctx.get(), static_cast<int>(f), env_.outputs[f]->name.c_str(), 1);
  if (env_.settings.verbose < 0) return;
  EngineLog(AV_LOG_VERBOSE, "Stream mapping:");
  for (const TOutputStream* ost : outputStreams_) {
    const TInputStream& source = inputStreams_[ost->source];
    const TInputStream& sync = inputStreams_[ost->sync];
    std::string line = "  Stream #" + std::to_string(source.fileIndex) + "." + std::to_string(source.stream->index) +
                       " -> " + StreamName(ost->fileIndex, ost->stream->index, ost->type);
    // A sync stream is shown only when it differs from the source.
    if (ost->sync != ost->source)
      line += " [sync " + StreamName(sync.fileIndex, sync.stream->index, sync.stream->codecpar->codec_type) + "]";
    EngineLog(AV_LOG_VERBOSE, line);
  }
}

void TTranscodeRun::CloseCodecs() {
  // Stages and caption reading stop before any codec is freed, so no worker still uses one;
  // freeing happens under the codec lock.
  stages_.AbortAll();
  AbortCaptions();
  std::lock_guard lock(CodecLock());
  for (TOutputStream* ost : outputStreams_) ost->encoder.reset();
  for (TInputStream& ist : inputStreams_) ist.decoder.reset();
}

}  // namespace kx
