/*
 * Collects ffmpeg-style command-line options into pending settings for a later transcode run.
 * SetOption looks each name up in a static handler table that parses the value into settings_, the
 * crop fields or the hook list. Names missing from the table go to the generic option store,
 * checked against the encoders and muxer the settings name at that moment. Option order therefore
 * matters: a codec or format given earlier decides which private options later generic options,
 * bit rates and presets may set. Targets and presets feed their own lines back through these same
 * paths.
 */
#include "engine/setup/custom_ffmpeg.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include "base/program_folder.h"
#include "engine/options/builtin_presets.h"
#include "engine/setup/codec_by_name.h"
#include "engine/support/codec_lock.h"
#include "engine/options/disc_target.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/options/option_values.h"
#include "engine/options/preset_text.h"
#include "engine/stages/transcode_run.h"

namespace kx {
namespace {

// The cast is needed because std::tolower is undefined for negative char values other than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An integer part of "aspect": malformed text counts as 0.
long AspectPart(const std::string& text) {
  // strtol must use up the whole text: "16" gives 16, while "16x" and "" give 0.
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? 0 : number;
}

// Accepts "x:y" or one decimal number: "16:9" gives about 1.778 and "1.333" gives 1.333. "4:0"
// leaves 0, and so does any text with trailing characters; both are refused below.
double ParseAspect(const std::string& value) {
  double ratio = 0;
  if (const size_t colon = value.find(':'); colon != std::string::npos) {
    const long x = AspectPart(value.substr(0, colon));
    const long y = AspectPart(value.substr(colon + 1));
    // Requiring y > 0 avoids dividing by zero; a negative y also leaves the ratio at 0.
    if (y > 0) ratio = static_cast<double>(x) / y;
  } else {
    char* end = nullptr;
    // strtod also reads "nan" and "inf"; the check below refuses both, because NaN fails ratio > 0
    // and infinity fails isfinite.
    ratio = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') ratio = 0;
  }
  // A negative ratio is as meaningless as 0 and would give a negative pixel shape.
  if (!(ratio > 0) || !std::isfinite(ratio)) throw FFmpegException("Incorrect aspect ratio specification.");
  return ratio;
}

// Level names are matched after trimming and lowercasing, so " Debug " gives AV_LOG_DEBUG. Any
// other text goes to ParseInteger untrimmed.
int LibraryLogLevel(const std::string& value) {
  static const std::pair<const char*, int> kLevels[] = {
      {"quiet", AV_LOG_QUIET}, {"panic", AV_LOG_PANIC},   {"fatal", AV_LOG_FATAL},     {"error", AV_LOG_ERROR},
      {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO}, {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},
  };
  const std::string name = Lower(Trim(value));
  for (const auto& [levelName, level] : kLevels)
    if (name == levelName) return level;
  return ParseInteger(value);
}

void LogPixelFormats() {
  // Given AV_PIX_FMT_NONE, the library writes its column header, so the header is logged first,
  // then one line per descriptor in the library's order.
  char line[128];
  EngineLog(AV_LOG_INFO, av_get_pix_fmt_string(line, sizeof line, AV_PIX_FMT_NONE));
  for (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_next(nullptr); desc != nullptr;
       desc = av_pix_fmt_desc_next(desc))
    EngineLog(AV_LOG_INFO, av_get_pix_fmt_string(line, sizeof line, av_pix_fmt_desc_get_id(desc)));
}

void LogSampleFormats() {
  char line[128];
  // The header line comes first here too; the loop then covers every value below AV_SAMPLE_FMT_NB.
  EngineLog(AV_LOG_INFO, av_get_sample_fmt_string(line, sizeof line, AV_SAMPLE_FMT_NONE));
  for (int fmt = 0; fmt < AV_SAMPLE_FMT_NB; ++fmt)
    EngineLog(AV_LOG_INFO, av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(fmt)));
}

// "<prefix>vstats_hhnnss.log" with the current local time.
std::string VstatsFileName() {
  // localtime_r fills the caller's tm rather than the shared buffer std::localtime uses.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Six digits plus the terminator fit easily; 14:05:09 gives "vstats_140509.log" after the
  // program folder.
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H%M%S", &local);
  return ProgramFolder() + "vstats_" + stamp + ".log";
}

// Reads "file:stream" or "file:stream:syncfile:syncstream", with any single character as
// separator. "0:1" gives file 0, stream 1, synced to itself; "0:1:1:0" syncs it to stream 0 of
// file 1.
TStreamMap ParseStreamMap(const std::string& value) {
  TStreamMap map;
  size_t pos = 0;
  const auto next = [&] {
    const int number = static_cast<int>(ReadCNumber(value, pos));
    if (pos < value.size()) ++pos;  // any one separator
    return number;
  };
  map.fileIndex = next();
  map.streamIndex = next();
  // Text left after the second number means a sync pair follows.
  if (pos < value.size()) {
    map.syncFileIndex = next();
    map.syncStreamIndex = next();
  } else {
    map.syncFileIndex = map.fileIndex;
    map.syncStreamIndex = map.streamIndex;
  }
  return map;
}

TBitstreamFilter ParseBitstreamFilter(const std::string& value) {
  const size_t equals = value.find('=');
  // Text after the first '=' is the filter's argument; without '=' the argument is empty. The name
  // is checked against libavcodec's bitstream filters, so an unknown name raises here.
  TBitstreamFilter filter{value.substr(0, equals), equals == std::string::npos ? "" : value.substr(equals + 1)};
  if (av_bsf_get_by_name(filter.name.c_str()) == nullptr)
    throw FFmpegException("Unknown bitstream filter " + filter.name);
  return filter;
}

[[noreturn]] void RaiseNoOutput(const std::string&) {
  // Streams are added to the last output created; this engine has created none.
  throw FFmpegException("At least one output file must be specified");
}

}  // namespace

// Construction goes through Reset, so a new engine and a reset one start in the same state.
TCustomFFmpeg::TCustomFFmpeg() { Reset(); }

TCustomFFmpeg::~TCustomFFmpeg() { Release(); }

// Release runs first. Settings, generic options, inputs, hook libraries, total duration and last
// error then return to their starting values.
void TCustomFFmpeg::Reset() {
  Release();
  settings_ = TPendingSettings{};
  generic_ = std::make_unique<TGenericOptions>();
  inputs_.clear();
  hookLibraries_.clear();
  totalDurationUs_ = -1;
  lastError_.clear();
}

// The table is built once, on the first call, as a function-local static, which C++ initialises
// once even across threads. Each handler gets the engine, the option name as given and its value.
// Names joined by chained assignment share one lambda.
const std::unordered_map<std::string_view, TCustomFFmpeg::Handler>& TCustomFFmpeg::Handlers() {
  using S = const std::string&;
  static const std::unordered_map<std::string_view, Handler> kHandlers = [] {
    std::unordered_map<std::string_view, Handler> h;
    // These options are accepted so command lines stay compatible; apart from a log line they
    // change nothing.
    for (const char* name : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i", "y",
                             "benchmark"})
      h[name] = [](TCustomFFmpeg&, S n, S) { EngineLog(AV_LOG_INFO, "Do nothing: option - " + n); };
    h["threads"] = [](TCustomFFmpeg&, S n, S) { throw FFmpegException("TODO: option - " + n); };
    // Padding options are refused outright, and the message points to the pad filter instead.
    for (const char* name : {"padtop", "padbottom", "padleft", "padright", "padcolor"})
      h[name] = [](TCustomFFmpeg&, S, S) { throw FFmpegException("Please use vfilters=pad"); };
    h["timelimit"] = [](TCustomFFmpeg&, S, S) {
      EngineLog(AV_LOG_WARNING, "Warning: -timelimit not implemented on Windows");
    };
    h["loglevel"] = [](TCustomFFmpeg& e, S, S v) { e.SetLogLevel(v); };
    // The verbosity set here also decides whether SetTarget logs the norm it assumed.
    h["v"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.verbose = ParseInteger(v); };

    // container and time
    h["f"] = [](TCustomFFmpeg& e, S, S v) {
      // "pgmyuv" is stored as image2 plus a flag, so the muxer name is one libavformat knows.
      if (v == "pgmyuv") {
        e.settings_.pgmyuvMode = true;
        e.settings_.formatName = "image2";
        EngineLog(AV_LOG_INFO, "pgmyuv format is deprecated, use image2");
      } else {
        e.settings_.formatName = v;
      }
    };
    h["fs"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.limitFileSize = ParseInteger64(v); };
    // The recording limit also becomes the engine's total duration; Reset sets that back to -1.
    h["t"] = [](TCustomFFmpeg& e, S n, S v) {
      e.settings_.recordingTimeUs = ParseDuration(n, v);
      e.totalDurationUs_ = e.settings_.recordingTimeUs;
    };
    h["ss"] = [](TCustomFFmpeg& e, S n, S v) { e.settings_.startTimeUs = ParseDuration(n, v); };
    h["itsoffset"] = [](TCustomFFmpeg& e, S n, S v) { e.settings_.inputTsOffsetUs = ParseDuration(n, v); };
    // Value "stream:scale": "1:0.5" sets inputTsScale[1] to 0.5. The index is checked against
    // kMaxStreams before the array is touched.
    h["itsscale"] = [](TCustomFFmpeg& e, S, S v) {
      size_t pos = 0;
      const long stream = ReadCNumber(v, pos);
      if (pos < v.size()) ++pos;
      const double scale = ParseFloat(v.substr(pos));
      if (stream < 0 || stream >= kMaxStreams)
        throw FFmpegException("stream index over MAX_STREAMS(" + std::to_string(kMaxStreams) + ")");
      e.settings_.inputTsScale[stream] = scale;
    };
    h["timestamp"] = [](TCustomFFmpeg& e, S n, S v) { e.settings_.recTimestamp = ParseDate(n, v); };
    // Splits at the first '=', so "title=a=b" stores key "title" with value "a=b". Entries are
    // appended, so a key may appear more than once.
    h["metadata"] = [](TCustomFFmpeg& e, S, S v) {
      const size_t equals = v.find('=');
      if (equals == std::string::npos) throw FFmpegException("Missing =");
      e.settings_.metadata.emplace_back(v.substr(0, equals), v.substr(equals + 1));
    };
    h["programid"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.programId = ParseInteger(v); };
    h["target"] = [](TCustomFFmpeg& e, S, S v) { e.ApplyTargetOption(v); };
    h["muxdelay"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.muxMaxDelay = static_cast<float>(ParseFloat(v)); };
    h["muxpreload"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.muxPreload = static_cast<float>(ParseFloat(v)); };
    h["loop_input"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.loopInput = ParseSwitch(v); };
    h["loop_output"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.loopOutput = ParseInteger(v); };
    h["re"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.rateEmu = ParseSwitch(v); };
    h["shortest"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.shortest = ParseSwitch(v); };
    // For copyts and xerror (below), the option's presence is enough and any value is ignored.
    h["copyts"] = [](TCustomFFmpeg& e, S, S) { e.settings_.copyTs = true; };
    h["copyinkf"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.copyInitialNonKeyframes = ParseSwitch(v) ? 1 : 0; };
    h["dts_delta_threshold"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.dtsDeltaThreshold = ParseFloat(v); };
    h["xerror"] = [](TCustomFFmpeg& e, S, S) { e.settings_.exitOnError = true; };
    h["dump"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.dumpPackets = ParseSwitch(v); };
    h["hex"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.dumpHex = ParseSwitch(v); };

    // video
    h["vcodec"] = [](TCustomFFmpeg& e, S, S v) { e.SetCodecName(e.settings_.video, v); };
    h["vn"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.video.disable = ParseSwitch(v); };
    h["vdt"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoDiscard = ParseInteger(v); };
    h["vframes"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.maxVideoFrames = ParseInteger(v); };
    // av_parse_video_rate takes "25", "30000/1001" or named rates such as "ntsc"; anything else
    // raises.
    h["r"] = [](TCustomFFmpeg& e, S, S v) {
      if (av_parse_video_rate(&e.settings_.frameRate, v.c_str()) < 0) throw FFmpegException("Incorrect frame rate");
    };
    // Takes "640x480" or a named size such as "vga".
    h["s"] = [](TCustomFFmpeg& e, S, S v) {
      if (av_parse_video_size(&e.settings_.frameWidth, &e.settings_.frameHeight, v.c_str()) < 0)
        throw FFmpegException("Incorrect frame size");
    };
    h["aspect"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.frameAspectRatio = ParseAspect(v); };
    // "list" only logs the known formats and leaves the setting unchanged.
    h["pix_fmt"] = [](TCustomFFmpeg& e, S, S v) {
      if (v == "list") return LogPixelFormats();
      const AVPixelFormat fmt = av_get_pix_fmt(v.c_str());
      if (fmt == AV_PIX_FMT_NONE) throw FFmpegException("Unknown pixel format requested: " + v);
      e.settings_.framePixFmt = fmt;
    };
    // Crops shrink the frame size stored so far, so how they are ordered against -s changes both
    // the range check and the result.
    h["croptop"] = [](TCustomFFmpeg& e, S, S v) {
      e.SetCrop(e.settings_.frameTopBand, e.settings_.frameHeight, ParseInteger(v), "Vertical", "CropTop");
    };
    h["cropbottom"] = [](TCustomFFmpeg& e, S, S v) {
      e.SetCrop(e.settings_.frameBottomBand, e.settings_.frameHeight, ParseInteger(v), "Vertical", "CropBottom");
    };
    h["cropleft"] = [](TCustomFFmpeg& e, S, S v) {
      e.SetCrop(e.settings_.frameLeftBand, e.settings_.frameWidth, ParseInteger(v), "Horizontal", "CropLeft");
    };
    h["cropright"] = [](TCustomFFmpeg& e, S, S v) {
      e.SetCrop(e.settings_.frameRightBand, e.settings_.frameWidth, ParseInteger(v), "Horizontal", "CropRight");
    };
    h["intra"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.intraOnly = ParseSwitch(v); };
    // Written as a negated range test so that NaN is refused too.
    h["qscale"] = [](TCustomFFmpeg& e, S, S v) {
      const double q = ParseFloat(v);
      if (!(q > 0.0 && q <= 255)) throw FFmpegException("qscale must be > 0.0 and <= 255");
      e.settings_.videoQscale = static_cast<float>(q);
    };
    h["rc_override"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.rcOverride = v; };
    h["me_threshold"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.meThreshold = ParseInteger(v); };
    h["sameq"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.sameQuality = ParseSwitch(v); };
    h["pass"] = [](TCustomFFmpeg& e, S, S v) {
      const int pass = ParseInteger(v);
      if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
      e.settings_.doPass = pass;
    };
    h["passlogfile"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.passLogFileName = v; };
    h["deinterlace"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.doDeinterlace = ParseSwitch(v); };
    h["psnr"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.doPsnr = ParseSwitch(v); };
    // The value is ignored; the file name comes from the program folder and the current local
    // time.
    h["vstats"] = [](TCustomFFmpeg& e, S, S) { e.settings_.vstatsFileName = VstatsFileName(); };
    h["vstats_file"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.vstatsFileName = v; };
    // The hook library is loaded while the option is parsed, not when the run starts.
    h["vhook"] = [](TCustomFFmpeg& e, S, S v) { e.hookLibraries_.push_back(TFrameHookLibrary::Load(v)); };
    // "vfilters" and "vf" share one handler through chained assignment.
    h["vfilters"] = h["vf"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoFilters = v; };
    h["intra_matrix"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.intraMatrix = ParseMatrix(v); };
    h["inter_matrix"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.interMatrix = ParseMatrix(v); };
    h["top"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.topFieldFirst = ParseInteger(v); };
    h["dc"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.intraDcPrecision = ParseInteger(v); };
    h["vtag"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.video.codecTag = ParseCodecTag("video", v); };
    h["vlang"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.video.language = v; };
    h["qphist"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.qpHist = ParseSwitch(v); };
    h["force_fps"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.forceFps = ParseSwitch(v); };
    h["vsync"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoSync = VideoSyncOf(ParseInteger(v)); };
    h["vglobal"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoGlobalHeader = ParseInteger(v); };
    // "b" and "vb" both set the video bit rate.
    h["b"] = h["vb"] = [](TCustomFFmpeg& e, S, S v) { e.SetBitRate(AVMEDIA_TYPE_VIDEO, v); };

    // audio
    h["acodec"] = [](TCustomFFmpeg& e, S, S v) { e.SetCodecName(e.settings_.audio, v); };
    h["ab"] = [](TCustomFFmpeg& e, S, S v) { e.SetBitRate(AVMEDIA_TYPE_AUDIO, v); };
    h["aframes"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.maxAudioFrames = ParseInteger(v); };
    h["aq"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audioQscale = static_cast<float>(ParseFloat(v)); };
    h["ar"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audioSampleRate = ParseInteger(v); };
    h["ac"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audioChannels = ParseInteger(v); };
    h["an"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audio.disable = ParseSwitch(v); };
    h["atag"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audio.codecTag = ParseCodecTag("audio", v); };
    h["vol"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audioVolume = ParseInteger(v); };
    h["alang"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audio.language = v; };
    h["sample_fmt"] = [](TCustomFFmpeg& e, S, S v) {
      if (v == "list") return LogSampleFormats();
      // A name the library does not know is stored as AV_SAMPLE_FMT_NONE, which is what
      // av_get_sample_fmt returns for it.
      e.settings_.audioSampleFmt = av_get_sample_fmt(v.c_str());
    };
    h["async"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audioSync = ParseInteger(v); };
    h["adrift_threshold"] = [](TCustomFFmpeg& e, S, S v) {
      e.settings_.audioDriftThreshold = static_cast<float>(ParseFloat(v));
    };

    // subtitle and other
    h["scodec"] = [](TCustomFFmpeg& e, S, S v) { e.SetCodecName(e.settings_.subtitle, v); };
    h["sn"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.subtitle.disable = ParseSwitch(v); };
    h["slang"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.subtitle.language = v; };
    h["srtfile"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.subtitleTextFile = v; };
    h["stag"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.subtitle.codecTag = ParseCodecTag("subtitle", v); };
    // The new stream goes to the most recently created output.
    h["newvideo"] = [](TCustomFFmpeg& e, S n, S) {
      if (e.outputs_.empty()) RaiseNoOutput(n);
      e.NewVideoStream(*e.outputs_.back());
    };
    h["newaudio"] = [](TCustomFFmpeg& e, S n, S) {
      if (e.outputs_.empty()) RaiseNoOutput(n);
      e.NewAudioStream(*e.outputs_.back());
    };
    h["newsubtitle"] = [](TCustomFFmpeg& e, S n, S) {
      if (e.outputs_.empty()) RaiseNoOutput(n);
      e.NewSubtitleStream(*e.outputs_.back());
    };
    h["vc"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoChannel = ParseInteger(v); };
    h["tvstd"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.videoStandard = v; };
    h["isync"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.inputSync = ParseSwitch(v); };
    h["dframes"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.maxDataFrames = ParseInteger(v); };
    // The limit is checked before parsing, so the list never grows beyond kMaxStreamMaps.
    h["map"] = [](TCustomFFmpeg& e, S, S v) {
      if (e.settings_.streamMaps.size() >= kMaxStreamMaps)
        throw FFmpegException("Too many stream maps (at most " + std::to_string(kMaxStreamMaps) + ")");
      e.settings_.streamMaps.push_back(ParseStreamMap(v));
    };
    // Value "outFile:inFile"; "0:1" takes metadata for output 0 from input 1.
    h["map_meta_data"] = [](TCustomFFmpeg& e, S, S v) {
      if (e.settings_.metaDataMaps.size() >= kMaxMetaDataMaps)
        throw FFmpegException("Too many metadata maps (at most " + std::to_string(kMaxMetaDataMaps) + ")");
      size_t pos = 0;
      TMetaDataMap map;
      map.outFile = static_cast<int>(ReadCNumber(v, pos));
      if (pos < v.size()) ++pos;
      map.inFile = static_cast<int>(ReadCNumber(v, pos));
      e.settings_.metaDataMaps.push_back(map);
    };
    // Both sides of "index:value" must be non-empty. "0:33" sets streamIds[0] to 33, and the index
    // must lie in 0 to kMaxStreams-1.
    h["streamid"] = [](TCustomFFmpeg& e, S n, S v) {
      const size_t colon = v.find(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == v.size())
        throw FFmpegException("Invalid value \"" + v + "\" for option \"" + n +
                              "\", required syntax is \"index:value\"");
      const int index = ParseInteger(v.substr(0, colon));
      if (index < 0 || index >= kMaxStreams)
        throw FFmpegException("Invalid value \"" + v + "\" for option \"" + n + "\", the index must be 0 to " +
                              std::to_string(kMaxStreams - 1));
      e.settings_.streamIds[index] = ParseInteger(v.substr(colon + 1));
    };
    // Bitstream filters are appended, so they are kept in the order they were given.
    h["absf"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.audio.bitstreamFilters.push_back(ParseBitstreamFilter(v)); };
    h["vbsf"] = [](TCustomFFmpeg& e, S, S v) { e.settings_.video.bitstreamFilters.push_back(ParseBitstreamFilter(v)); };
    h["sbsf"] = [](TCustomFFmpeg& e, S, S v) {
      e.settings_.subtitle.bitstreamFilters.push_back(ParseBitstreamFilter(v));
    };
    // One handler serves all four preset options; the option name tells ApplyPreset which stream
    // type it applies to.
    h["apre"] = h["vpre"] = h["spre"] = h["fpre"] = [](TCustomFFmpeg& e, S n, S v) { e.ApplyPreset(n, v); };
    return h;
  }();
  return kHandlers;
}

// The lookup is exact and case-sensitive; any name not in the table is treated as a generic
// option.
void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value) {
  const auto& handlers = Handlers();
  if (const auto it = handlers.find(name); it != handlers.end())
    it->second(*this, name, value);
  else
    SetGeneric(name, value);
}

// Computed fresh on each call from the current codec and format names, so every option sees the
// choices made so far. An unknown name gives null, and so does "copy", because SetCodecName leaves
// the name empty.
TOptionOwners TCustomFFmpeg::OptionOwners() const {
  TOptionOwners owners;
  owners.videoEncoder = FindEncoder(settings_.video.codecName);
  owners.audioEncoder = FindEncoder(settings_.audio.codecName);
  owners.subtitleEncoder = FindEncoder(settings_.subtitle.codecName);
  if (!settings_.formatName.empty()) owners.muxer = av_guess_format(settings_.formatName.c_str(), nullptr, nullptr);
  return owners;
}

// Only an option the store accepted can switch logging to debug, and only when the store reports
// that debug was asked for.
void TCustomFFmpeg::SetGeneric(const std::string& name, const std::string& value) {
  if (generic_->Set(name, value, OptionOwners()) == TGenericResult::Taken && generic_->DebugRequested())
    FFLogger().SetLogLevel(TLogLevel::llDebug);
}

// The bit rate is stored as codec option "b" for the chosen encoder. Once accepted, the stored
// value is read back: "128", meant as kbit/s, is under 1000 and triggers the warning.
void TCustomFFmpeg::SetBitRate(AVMediaType type, const std::string& value) {
  const TOptionOwners owners = OptionOwners();
  const AVCodec* encoder = type == AVMEDIA_TYPE_AUDIO ? owners.audioEncoder : owners.videoEncoder;
  if (generic_->SetCodecOption(type, "b", value, encoder) != TGenericResult::Taken) return;
  if (generic_->CodecDefaultInt(type, "b") < 1000)
    EngineLog(AV_LOG_WARNING,
              "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
  if (generic_->DebugRequested()) FFLogger().SetLogLevel(TLogLevel::llDebug);
}

void TCustomFFmpeg::SetCodecName(TStreamTypeSettings& stream, const std::string& value) {
  // The name is cleared first, so "copy" leaves codecName empty and only sets streamCopy.
  stream.codecName.clear();
  if (value == "copy")
    stream.streamCopy = true;
  else
    stream.codecName = value;
}

void TCustomFFmpeg::SetCrop(int& band, int& dimension, int value, const char* direction, const char* name) {
  // Values of zero or less are ignored. A crop must be smaller than the current dimension: with
  // height 576, a crop of 576 raises, while 16 sets the band and cuts the height to 560. Each crop
  // shrinks the dimension, so top and bottom crops add up.
  if (value <= 0) return;
  if (value >= dimension)
    throw FFmpegException(std::string(direction) +
                          " crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second.");
  EngineLog(AV_LOG_WARNING, std::string(name) + " is deprecated in favor of the crop avfilter");
  band = value;
  dimension -= value;
}

void TCustomFFmpeg::SetLogLevel(const std::string& value) {
  // Through the log sink, so that its level and the libraries' stay one.
  FFLogger().SetLogLevel(LogLevelFromLib(LibraryLogLevel(value)));
}

// The norm part of the name, when present, picks the norm; otherwise SetTarget decides it, with
// NTSC as the fallback.
void TCustomFFmpeg::ApplyTargetOption(const std::string& value) {
  const TTargetName target = SplitTargetName(value);
  SetTarget(target.type, target.norm, "ntsc");
}

// A norm given by name wins. Otherwise DecideNorm gets the -r frame rate, the real frame rates of
// every video stream in inputs already opened, and the fallback.
void TCustomFFmpeg::SetTarget(const std::string& type, const std::string& norm, const std::string& fallbackNorm) {
  std::optional<TNorm> chosen = NormByName(norm);
  if (!chosen) {
    std::vector<AVRational> inputRates;
    for (const TInputFile& input : inputs_)
      for (unsigned i = 0; i < input.ctx->nb_streams; ++i)
        if (const AVStream* stream = input.ctx->streams[i]; stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
          inputRates.push_back(stream->r_frame_rate);
    chosen = DecideNorm(settings_.frameRate, inputRates, fallbackNorm);
    if (settings_.verbose > 0)
      EngineLog(AV_LOG_INFO, std::string("Assuming ") + (*chosen == TNorm::PAL ? "PAL" : "NTSC") + " for target.");
  }
  // Target values go through SetOption like any user option, so they pass the same handlers and
  // checks, and a later option for the same setting replaces them.
  const TTargetSettings target = TargetSettings(type, *chosen, settings_);
  for (const auto& [name, value] : target.options) SetOption(name, value);
  for (const std::string& note : target.notes) EngineLog(AV_LOG_INFO, note);
}

// An empty value does nothing. For vpre, apre and spre, a built-in preset named by the value, or
// by "<codec>-<value>" for that stream's codec, is tried first. fpre and unmatched names read a
// preset file from the directories listed below.
void TCustomFFmpeg::ApplyPreset(const std::string& option, const std::string& value) {
  if (value.empty()) return;
  TOptionOwners owners = OptionOwners();
  if (option != "fpre") {
    // Any option other than vpre or apre selects the subtitle settings, which covers spre.
    const TStreamTypeSettings& stream = option == "vpre"   ? settings_.video
                                        : option == "apre" ? settings_.audio
                                                           : settings_.subtitle;
    const TOptionsPreset* preset = FindBuiltinPreset(value);
    if (preset == nullptr && !stream.codecName.empty()) preset = FindBuiltinPreset(stream.codecName + "-" + value);
    if (preset != nullptr) {
      // A built-in preset is named after its encoder: its private options count
      // even when no encoder is chosen yet.
      const std::string_view name = preset->name;
      // Takes the prefix up to the first '-': "libx264-fast" gives "libx264", and a name without
      // '-' is used whole.
      const AVCodec* named = FindEncoder(std::string(name.substr(0, name.find('-'))));
      // Hints fill only encoder slots still empty, and only for video and audio encoders.
      if (named != nullptr && named->type == AVMEDIA_TYPE_VIDEO && owners.videoEncoder == nullptr)
        owners.videoEncoder = named;
      if (named != nullptr && named->type == AVMEDIA_TYPE_AUDIO && owners.audioEncoder == nullptr)
        owners.audioEncoder = named;
      return ApplyPresetText(std::string(preset->name), std::string(preset->text), owners);
    }
  }
  const char* presetDir = std::getenv("KESTRIX_PRESET_DIR");
  // If the environment variable is unset, an empty directory is passed in its place.
  const std::string text = ReadPresetFile(value, {presetDir != nullptr ? presetDir : "", ProgramFolder()});
  ApplyPresetText(value, text, owners);
}

// The whole text is parsed first, so a malformed line raises before any option is set. owners() is
// recomputed for each option, because a codec line earlier in the preset changes which encoder
// later lines belong to.
void TCustomFFmpeg::ApplyPresetText(const std::string& preset, const std::string& text, const TOptionOwners& hints) {
  const std::vector<TOptionLine> lines = ParsePresetText(preset, text);
  const auto owners = [&] {
    TOptionOwners current = OptionOwners();
    if (current.videoEncoder == nullptr) current.videoEncoder = hints.videoEncoder;
    if (current.audioEncoder == nullptr) current.audioEncoder = hints.audioEncoder;
    return current;
  };
  const auto forX264 = [&] {
    const AVCodec* video = owners().videoEncoder;
    return video != nullptr && std::string_view(video->name) == "libx264";
  };
  // The defaults derived from the whole preset are set before its lines, so the lines' own values
  // override them.
  if (forX264())
    for (const auto& [name, value] : OldX264Defaults(lines)) generic_->Set(name, value, owners());

  for (const auto& [name, value] : lines) {
    const std::string lower = Lower(name);
    // Codec lines are matched case-insensitively, so "VCodec" works; they set the stream's codec
    // and bypass the generic store.
    if (lower == "vcodec" || lower == "acodec" || lower == "scodec") {
      SetCodecName(lower[0] == 'v' ? settings_.video : lower[0] == 'a' ? settings_.audio : settings_.subtitle, value);
      continue;
    }
    // For libx264, one preset line may translate into several options.
    const std::vector<TOptionLine> options =
        forX264() ? TranslateX264Option(name, value) : std::vector<TOptionLine>{{name, value}};
    for (const auto& [option, optionValue] : options) {
      // Any translated option the store does not accept raises, naming the preset and the original
      // line.
      if (generic_->Set(option, optionValue, owners()) != TGenericResult::Taken)
        throw FFmpegException(preset + ": Invalid option or argument: \"" + name + "=" + value + "\", parsed as \"" +
                              name + "\" = \"" + value + "\"");
      if (generic_->DebugRequested()) FFLogger().SetLogLevel(TLogLevel::llDebug);
    }
  }
}

}  // namespace kx
