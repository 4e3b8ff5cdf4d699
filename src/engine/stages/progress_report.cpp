// Progress reports of a run: the TProgressInfo for the owner and the text
// line for the log, every progress interval and once at the end. Worker thread.
#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/time.h>
}

#include "engine/support/ffmpeg_logger.h"
#include "engine/stages/transcode_run.h"

namespace kx {
namespace {

// Counts the report's quantiser; answers one hexadecimal digit per quantiser
// 0 … 31, the base-2 logarithm of its count (0: never seen).
std::string QpHistogramText(TOutputStream& video, float quality) {
  const long qp = std::lrint(quality);
  if (qp >= 0 && qp < static_cast<long>(video.qpHistogram.size())) ++video.qpHistogram[qp];
  std::string text;
  for (const int count : video.qpHistogram) {
    char digit[4];
    std::snprintf(digit, sizeof digit, "%X", static_cast<int>(std::lrint(std::log2(count + 1.0))));
    text += digit;
  }
  return text;
}

}  // namespace

bool TTranscodeRun::ReportProgress(int fileIndex, bool final) {
  if (env_.outputs.empty()) return false;
  const int64_t size = OutputSize();

  TProgressInfo info;
  info.FileIndex = final ? -1 : fileIndex;
  info.TotalDuration = env_.totalDurationUs;
  const double elapsed = (av_gettime_relative() - startWallUs_) / 1e6;
  TOutputStream* video = nullptr;
  for (TOutputStream* ost : outputStreams_)
    if (ost->type == AVMEDIA_TYPE_VIDEO && ost->active) {
      video = ost;
      break;
    }
  if (video != nullptr) {
    if (video->framesWritten < 1 && !final) return false;
    info.FrameNumber = static_cast<int>(video->framesWritten);
    info.FPS = elapsed > 1 ? static_cast<int>(info.FrameNumber / elapsed + 0.5) : 0;
    info.Quality = video->streamCopy ? -1.0f : video->lastQuality.load();
  }
  // Output time: the stream that is furthest behind. A picture or sound
  // stream without a packet has reached nothing yet (an encoder holds its
  // first pictures a while); a subtitle stream counts once it has a cue.
  int64_t reachedUs = INT64_MAX;
  for (const TOutputStream* ost : outputStreams_) {
    const int64_t endUs = ost->endPtsUs;
    if (endUs != AV_NOPTS_VALUE && endUs > 0)
      reachedUs = std::min(reachedUs, endUs);
    else if (ost->active && (ost->type == AVMEDIA_TYPE_VIDEO || ost->type == AVMEDIA_TYPE_AUDIO))
      reachedUs = 0;
  }
  if (reachedUs == INT64_MAX) reachedUs = 0;
  const double seconds = std::max(reachedUs / 1e6, 0.01);
  info.CurrentDuration = reachedUs;
  info.CurrentSize = size;
  info.BitRate = static_cast<float>(size * 8 / seconds / 1000);

  char line[1024];
  int length = std::snprintf(line, sizeof line, "frame=%5d fps=%3d q=%3.1f ", std::max(info.FrameNumber, 0),
                             std::max(info.FPS, 0), info.Quality);
  if (env_.settings.qpHist && video != nullptr)
    length += std::snprintf(line + length, sizeof line - length, "%s ", QpHistogramText(*video, info.Quality).c_str());
  if (video != nullptr && video->encoder)
    length += std::snprintf(line + length, sizeof line - length, "%s",
                            video->codingErrors.PsnrText(video->encoder->width, video->encoder->height, final).c_str());
  length += std::snprintf(line + length, sizeof line - length, "size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                          size / 1024.0, reachedUs / 1e6, info.BitRate);
  const bool dupDropChanged = dupDropChanged_.exchange(false);
  const int duplicated = duplicated_, dropped = dropped_;
  if ((duplicated != 0 || dropped != 0) && length > 0 && length < static_cast<int>(sizeof line))
    std::snprintf(line + length, sizeof line - length, " dup=%d drop=%d", duplicated, dropped);
  if (callbacks_.progress) {
    callbacks_.progress(info);
    if (dupDropChanged) EngineLog(AV_LOG_VERBOSE, line);
  } else if (env_.settings.verbose >= 0) {
    EngineLog(AV_LOG_VERBOSE, line);
  }
  if (final && env_.settings.verbose >= 0) {
    const double payload = static_cast<double>(videoBytes_ + audioBytes_ + extraBytes_);
    EngineLogFmt(AV_LOG_INFO, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%",
                 videoBytes_ / 1024.0, audioBytes_ / 1024.0, extraBytes_ / 1024.0,
                 payload > 0 ? (size - payload) * 100.0 / payload : 0.0);
  }
  return true;
}

}  // namespace kx
