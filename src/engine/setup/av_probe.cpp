/*
 * Describes one media input: its container, streams and programs, plus a text dump of them. Open
 * opens and owns a file, Attach borrows a context opened elsewhere, and KeepDescription swaps a
 * borrowed context for a detached copy. All queries read input_; owned_ or description_ holds it
 * when the probe owns it. Each change of input_ is followed by BuildSummary, which caches the file
 * size, stream and program counts and first stream per type that the getters rely on. Query
 * failures are stored in lastErrMsg_ and logged rather than thrown; only missing libraries throw.
 */
#include "engine/setup/av_probe.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/time_units.h"
#include "engine/support/codec_lock.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_loader.h"
#include "engine/setup/input_opener.h"
#include "engine/component/main_thread_queue.h"
#include "engine/setup/probe_text.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/support/unicode_names.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

namespace kx {
namespace {

// Deleter for the temporary codec context that StreamLine uses to format the codec text.
struct FreeCodecContext {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};

std::string MetadataValue(const AVDictionary* metadata, const char* key) {
  // An absent key and an empty value both come back as "".
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry ? entry->value : "";
}

int ClampToInt(std::int64_t value) {
  // Keeps 64-bit bit rates within the int fields: 5000000000 becomes INT32_MAX.
  if (value > INT32_MAX) return INT32_MAX;
  return value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

// The stream's time base, with a zero denominator read as the numerator (or 1).
AVRational TimeBase(const AVStream* stream) {
  AVRational base = stream->time_base;
  // Keeps rescaling from dividing by zero: {1000, 0} becomes {1000, 1000} and {0, 0} becomes {0,
  // 1}.
  if (base.den == 0) base.den = base.num != 0 ? base.num : 1;
  return base;
}

std::int64_t ToUs(std::int64_t value, AVRational base) {
  // Unknown times come back as -1. Known ones are rescaled to microseconds: 90000 in 1/90000 gives
  // 1000000.
  return value == AV_NOPTS_VALUE ? -1 : av_rescale_q(value, base, AV_TIME_BASE_Q);
}

std::string CodecName(const AVCodecParameters* par) {
  // Preference order: the decoder's "name(long name)", then a fixed name for MPEG-2 TS, then the
  // codec descriptor, and last the raw codec tag.
  if (const AVCodec* decoder = avcodec_find_decoder(par->codec_id)) {
    if (decoder->long_name && *decoder->long_name) return std::string(decoder->name) + "(" + decoder->long_name + ")";
    return decoder->name;
  }
  if (par->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id)) return descriptor->name;
  const std::uint32_t tag = par->codec_tag;
  char text[32];
  // The tag's bytes are read low byte first. They print as four characters plus hex only when all
  // four are printable; otherwise only the hex shows.
  const char c[4] = {static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8 & 0xFF),
                     static_cast<char>(tag >> 16 & 0xFF), static_cast<char>(tag >> 24 & 0xFF)};
  const auto printable = [](char ch) { return ch >= 0x20 && ch < 0x7F; };
  if (printable(c[0]) && printable(c[1]) && printable(c[2]) && printable(c[3]))
    std::snprintf(text, sizeof text, "%c%c%c%c / 0x%04X", c[0], c[1], c[2], c[3], tag);
  else
    std::snprintf(text, sizeof text, "0x%04x", tag);
  return text;
}

// Seconds since 1970 from the input's "creation_time"; 0 when absent.
std::int64_t CreationTime(const AVDictionary* metadata) {
  const std::string text = MetadataValue(metadata, "creation_time");
  std::int64_t sinceEpochUs = 0;
  // av_parse_time with flag 0 reads a date into microseconds since 1970. A missing or unparsable
  // value gives 0, which FileInfoText treats as no time stamp.
  if (text.empty() || av_parse_time(&sinceEpochUs, text.c_str(), 0) < 0) return 0;
  return WholeSecondsOf(sinceEpochUs);
}

std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "";
  // If the conversion fails, the text stays empty.
  if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

// The fields the probe reads, nothing that reads or holds the file; null
// when out of memory.
std::unique_ptr<AVFormatContext, TAVProbe::FreeDescription> TAVProbe::DescriptionOf(const AVFormatContext& input) {
  // Only descriptive fields are copied, and no I/O context, so BuildSummary sizes the copy through
  // stat on its url. Any failed step returns null, and the deleter drops the partial copy.
  std::unique_ptr<AVFormatContext, FreeDescription> copy(avformat_alloc_context());
  if (!copy) return nullptr;
  AVFormatContext& ctx = *copy;
  ctx.iformat = input.iformat;
  ctx.start_time = input.start_time;
  ctx.duration = input.duration;
  ctx.bit_rate = input.bit_rate;
  if (av_dict_copy(&ctx.metadata, input.metadata, 0) < 0) return nullptr;
  if (input.url && !(ctx.url = av_strdup(input.url))) return nullptr;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& from = *input.streams[i];
    AVStream* to = avformat_new_stream(&ctx, nullptr);
    if (!to || avcodec_parameters_copy(to->codecpar, from.codecpar) < 0 ||
        av_dict_copy(&to->metadata, from.metadata, 0) < 0)
      return nullptr;
    to->id = from.id;
    to->time_base = from.time_base;
    to->start_time = from.start_time;
    to->duration = from.duration;
    to->sample_aspect_ratio = from.sample_aspect_ratio;
    to->avg_frame_rate = from.avg_frame_rate;
    to->r_frame_rate = from.r_frame_rate;
    to->disposition = from.disposition;
  }
  for (unsigned p = 0; p < input.nb_programs; ++p) {
    const AVProgram& from = *input.programs[p];
    AVProgram* to = av_new_program(&ctx, from.id);
    if (!to || av_dict_copy(&to->metadata, from.metadata, 0) < 0) return nullptr;
    // Program membership is copied by program id, so each program keeps the same stream indexes as
    // the input.
    for (unsigned k = 0; k < from.nb_stream_indexes; ++k) av_program_add_stream_index(&ctx, from.id, from.stream_index[k]);
  }
  return copy;
}

void TAVProbe::CloseInput::operator()(AVFormatContext* ctx) const { CloseMediaInput(&ctx); }

TAVProbe::~TAVProbe() { Close(); }

// Throws for the first of the four libraries that is not loaded, before Open or Attach touch any
// libav call.
void TAVProbe::CheckLibraries() const {
  static const struct {
    TLibrary library;
    const char* message;
  } kChecks[] = {{TLibrary::avcodec, "LibAVCodec not loaded."},
                 {TLibrary::avformat, "LibAVFormat not loaded."},
                 {TLibrary::avutil, "LibAVUtil not loaded."},
                 {TLibrary::swscale, "LibSwScale not loaded."}};
  for (const auto& check : kChecks)
    if (!FFLoader().LibsLoaded(LibBit(check.library))) throw FFmpegException(check.message);
}

void TAVProbe::Fail(TLogLevel level, const std::string& message) {
  lastErrMsg_ = message;
  EngineLog(LibLogLevel(level), message);
}

bool TAVProbe::Open(const std::string& FileName, const std::string& FormatName) {
  CheckLibraries();
  // Any earlier input is released first, so a failed Open leaves the probe empty.
  Close();
  const AVInputFormat* format = nullptr;
  if (!FormatName.empty() && !(format = av_find_input_format(FormatName.c_str()))) {
    Fail(TLogLevel::llError, "Unknown input format: " + FormatName);
    return false;
  }
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) {
    Fail(TLogLevel::llError, AvErrorText(FileName, AVERROR(ENOMEM)));
    return false;
  }
  // Non-blocking flag set on the context before opening.
  ctx->flags |= AVFMT_FLAG_NONBLOCK;
  const int opened = OpenMediaInput(&ctx, ToLibraryName(FileName), nullptr, format);
  if (opened < 0) {
    Fail(TLogLevel::llError, AvErrorText(FileName, opened));
    return false;
  }
  // Ownership is taken before stream analysis so that Close on failure also frees this context.
  owned_.reset(ctx);
  input_ = ctx;
  int found;
  {
    // Stream analysis may open decoders, so it runs under the shared codec lock.
    const auto lock = LockDraining(CodecLock());
    found = avformat_find_stream_info(ctx, nullptr);
  }
  if (found < 0) {
    Fail(TLogLevel::llError, FileName + ": could not find codec parameters");
    Close();
    return false;
  }
  // The summary is built only after stream analysis, so the counts include streams found while
  // probing.
  BuildSummary();
  formatName_ = FormatName;
  return true;
}

// The attached context is not owned: Close only resets the holders, so the caller must keep it
// alive until Close, the next Open or Attach, or KeepDescription.
void TAVProbe::Attach(AVFormatContext* input) {
  CheckLibraries();
  Close();
  input_ = input;
  BuildSummary();
}

void TAVProbe::KeepDescription() {
  // Does nothing without input, or when the probe already owns the context, so only a borrowed
  // context gets copied.
  if (!input_ || input_ == owned_.get() || input_ == description_.get()) return;
  description_ = DescriptionOf(*input_);
  input_ = description_.get();
  if (!input_) BuildSummary();  // out of memory: describes nothing rather than a closed input
}

void TAVProbe::Close() {
  // The pointer is cleared before the holders free their contexts, then BuildSummary with no input
  // resets every cached figure to -1.
  input_ = nullptr;
  owned_.reset();
  description_.reset();
  formatName_.clear();
  BuildSummary();
}

void TAVProbe::BuildSummary() {
  // -1 in every cached figure means no input is loaded.
  fileSize_ = streamCount_ = programCount_ = -1;
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
  firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
  if (!input_) return;

  fileSize_ = input_->pb ? avio_size(input_->pb) : 0;
  // Without a usable I/O size, as for a pipe or a detached description, a regular file at the url
  // is sized with stat; a negative size that cannot be resolved becomes 0.
  if (fileSize_ <= 0) {
    struct stat info {};
    if (input_->url && stat(FromLibraryName(input_->url).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      fileSize_ = info.st_size;
    else if (fileSize_ < 0)
      fileSize_ = 0;
  }
  streamCount_ = static_cast<int>(input_->nb_streams);
  programCount_ = static_cast<int>(input_->nb_programs);
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
  for (int i = 0; i < streamCount_; ++i) {
    const auto count = [i](int& counter, int& first) {
      // Records a stream's index only when its type's counter goes from 0 to 1. Streams video,
      // audio, audio give video count 1 first 0, and audio count 2 first 1.
      if (counter++ == 0) first = i;
    };
    switch (input_->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO: count(videoStreamCount_, firstVideoStream_); break;
      case AVMEDIA_TYPE_AUDIO: count(audioStreamCount_, firstAudioStream_); break;
      case AVMEDIA_TYPE_SUBTITLE: count(subtitleStreamCount_, firstSubtitleStream_); break;
      default: break;
    }
  }
}

void TAVProbe::GetFileStreamInfo(TFileStreamInfo& info) {
  // Reset first, so every field stays at its default when no input is loaded.
  info = TFileStreamInfo{};
  if (!input_) {
    Fail(TLogLevel::llWarning, "file not loaded.");
    return;
  }
  const AVDictionary* metadata = input_->metadata;
  // Start time and duration stay in AV_TIME_BASE units, with -1 for unknown.
  info.StartTime = input_->start_time == AV_NOPTS_VALUE ? -1 : input_->start_time;
  info.Duration = input_->duration == AV_NOPTS_VALUE ? -1 : input_->duration;
  info.BitRate = ClampToInt(input_->bit_rate);
  info.TimeStamp = CreationTime(metadata);
  std::string year = MetadataValue(metadata, "year");
  // Falls back to "date" when "year" is empty. atoi takes only leading digits and yields 0 for
  // text that does not start with a number.
  info.Year = std::atoi((year.empty() ? MetadataValue(metadata, "date") : year).c_str());
  info.Track = std::atoi(MetadataValue(metadata, "track").c_str());
  info.Title = MetadataValue(metadata, "title");
  info.Author = MetadataValue(metadata, "author");
  info.Copyright = MetadataValue(metadata, "copyright");
  info.Comment = MetadataValue(metadata, "comment");
  info.Album = MetadataValue(metadata, "album");
  info.Genre = MetadataValue(metadata, "genre");
}

void TAVProbe::GetVideoStreamInfo(int index, TVideoStreamInfo& info) {
  info = TVideoStreamInfo{};
  if (!input_) return Fail(TLogLevel::llWarning, "file not loaded.");
  // The upper bound is checked before any negative index is replaced by the first video stream, so
  // any negative index means "first video".
  if (index >= streamCount_) return Fail(TLogLevel::llError, "stream index #" + std::to_string(index) + " is invalid.");
  if (index < 0 && (index = firstVideoStream_) < 0) return Fail(TLogLevel::llError, "no video stream.");
  const AVStream* stream = input_->streams[index];
  const AVCodecParameters* par = stream->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_VIDEO)
    return Fail(TLogLevel::llError, "stream #" + std::to_string(index) + " is not video stream.");

  const AVRational base = TimeBase(stream);
  info.Language = MetadataValue(stream->metadata, "language");
  info.CodecName = CodecName(par);
  // Start and duration are given both in the stream's own units and in microseconds, with -1
  // microseconds when unknown.
  info.StreamStartTime = stream->start_time;
  info.StartTimeUs = ToUs(stream->start_time, base);
  info.StreamDuration = stream->duration;
  info.DurationUs = ToUs(stream->duration, base);
  info.BitRate = ClampToInt(par->bit_rate);
  info.Height = par->height;
  info.Width = par->width;
  // An unknown sample aspect counts as square pixels, so the display aspect
  // is never 0.
  AVRational sample = av_guess_sample_aspect_ratio(input_, const_cast<AVStream*>(stream), nullptr);
  if (sample.num <= 0 || sample.den <= 0) sample = AVRational{1, 1};
  // Example: 720x576 with sample aspect 16:15 gives 16/15 * 720 / 576 = 1.333. A height of 0
  // leaves AspectRatio at its default.
  if (par->height > 0) info.AspectRatio = static_cast<float>(av_q2d(sample) * par->width / par->height);
  info.PixelFormat = par->format;
  info.FrameRateNum = stream->r_frame_rate.num;
  info.FrameRateDen = stream->r_frame_rate.den;
}

// Unlike GetVideoStreamInfo, a negative index here is an error, not "first video".
bool TAVProbe::IsVideoStream(int index) {
  if (!input_) {
    Fail(TLogLevel::llWarning, "file not loaded.");
    return false;
  }
  if (index < 0 || index >= streamCount_) {
    Fail(TLogLevel::llError, "stream index #" + std::to_string(index) + " is invalid.");
    return false;
  }
  return input_->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

// Requires input_ and a valid index; FileInfoText is its only caller. The line reads "Stream
// #i[0xid](lang), num/den: codec", followed by PAR/DAR, rates, start and duration.
std::string TAVProbe::StreamLine(int index) const {
  const AVStream* stream = input_->streams[index];
  const AVCodecParameters* par = stream->codecpar;
  char part[64];
  std::string line = "Stream #" + std::to_string(index);
  if (input_->iformat->flags & AVFMT_SHOW_IDS) {
    std::snprintf(part, sizeof part, "[0x%x]", static_cast<unsigned>(stream->id));
    line += part;
  }
  const std::string language = MetadataValue(stream->metadata, "language");
  if (!language.empty()) line += "(" + language + ")";
  // The gcd is at least 1 so a zero time base still prints: 2/180000 shows as 1/90000.
  const std::int64_t gcd = std::max<std::int64_t>(av_gcd(stream->time_base.num, stream->time_base.den), 1);
  std::snprintf(part, sizeof part, ", %" PRId64 "/%" PRId64, stream->time_base.num / gcd, stream->time_base.den / gcd);
  line += part;

  char codec[256] = "";
  std::unique_ptr<AVCodecContext, FreeCodecContext> ctx(avcodec_alloc_context3(nullptr));
  // If allocation or the parameter copy fails, the codec text stays empty.
  if (ctx && avcodec_parameters_to_context(ctx.get(), par) >= 0) avcodec_string(codec, sizeof codec, ctx.get(), 0);
  line += std::string(": ") + codec;

  const AVRational sample = stream->sample_aspect_ratio;
  // PAR/DAR is shown only when the stream's sample aspect is set and differs from the codec's.
  // Example: 720x576 at 16:15 gives 11520:8640, reduced to DAR 4:3.
  if (sample.num && av_cmp_q(sample, par->sample_aspect_ratio)) {
    int dispNum = 0, dispDen = 0;
    av_reduce(&dispNum, &dispDen, static_cast<std::int64_t>(par->width) * sample.num,
              static_cast<std::int64_t>(par->height) * sample.den, 1024 * 1024);
    std::snprintf(part, sizeof part, ", PAR %d:%d DAR %d:%d", sample.num, sample.den, dispNum, dispDen);
    line += part;
  }
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    // The installed FFmpeg keeps no decoder time base for an unopened
    // stream, so there is no "tbc" figure to show.
    const auto rate = [&line](AVRational value, const char* unit) {
      // A rate with zero numerator or denominator is left out.
      if (value.num && value.den) line += RateText(av_q2d(value), unit);
    };
    rate(stream->avg_frame_rate, "fps");
    rate(stream->r_frame_rate, "tbr");
    rate(av_inv_q(stream->time_base), "tbn");
  }
  const AVRational base = TimeBase(stream);
  // The start time is shown only when known, while the duration always appears, as "N/A" when
  // unknown.
  if (stream->start_time != AV_NOPTS_VALUE) line += ", StartTime: " + SecondsText(ToUs(stream->start_time, base));
  const std::int64_t duration = ToUs(stream->duration, base);
  line += duration < 0 ? ", Duration: N/A" : ", Duration: " + TimeText(duration);
  return line;
}

// Builds the file header lines and metadata, then each program with its streams, then the streams
// in no program, joined with "\n".
std::string TAVProbe::FileInfoText() {
  if (!input_) {
    Fail(TLogLevel::llWarning, "file not loaded.");
    return "";
  }
  std::vector<std::string> lines;
  const auto add = [&lines](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
  const auto addStream = [&](int index) {
    lines.push_back(StreamLine(index));
    add(MetadataLines(input_->streams[index]->metadata, "  "));
  };

  TFileStreamInfo info;
  GetFileStreamInfo(info);
  lines.push_back("File Name: " + FromLibraryName(input_->url ? input_->url : ""));
  lines.push_back(std::string("Format Name: ") + input_->iformat->name);
  lines.push_back(std::string("Format Long Name: ") + (input_->iformat->long_name ? input_->iformat->long_name : ""));
  lines.push_back("File Size: " + SizeText(fileSize_));
  lines.push_back(info.Duration < 0 ? "Duration: N/A" : "Duration: " + TimeText(info.Duration));
  if (info.StartTime >= 0) lines.push_back("StartTime: " + SecondsText(info.StartTime));
  // Integer kb/s: 1499999 shows as 1499 kb/s; a rate below 1 shows as N/A.
  lines.push_back(info.BitRate < 1 ? "Bit Rate: N/A" : "Bit Rate: " + std::to_string(info.BitRate / 1000) + " kb/s");
  if (info.TimeStamp > 0) lines.push_back("Time Stamp: " + LocalTimeText(info.TimeStamp));
  add(MetadataLines(input_->metadata, ""));

  // Marks streams shown under a program so the last loop lists each remaining stream once. A
  // stream in two programs appears under both.
  std::vector<bool> listed(input_->nb_streams, false);
  for (unsigned p = 0; p < input_->nb_programs; ++p) {
    const AVProgram* program = input_->programs[p];
    const std::string provider = MetadataValue(program->metadata, "service_provider");
    const std::string name = MetadataValue(program->metadata, "service_name");
    lines.push_back("Program " + std::to_string(program->id) + " " + (provider.empty() ? "N/A" : provider) + "@" +
                    (name.empty() ? "N/A" : name));
    add(MetadataLines(program->metadata, "  "));
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
      const unsigned index = program->stream_index[k];
      // Program entries pointing past the stream count are skipped.
      if (index >= input_->nb_streams) continue;
      listed[index] = true;
      addStream(static_cast<int>(index));
    }
  }
  for (unsigned i = 0; i < input_->nb_streams; ++i)
    if (!listed[i]) addStream(static_cast<int>(i));

  std::string text;
  // Joined without a trailing newline.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace kx
