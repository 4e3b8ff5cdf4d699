#include "conversion/task_outcome.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "conversion/conversion_start.h"
#include "conversion/progress_texts.h"
#include "engine/setup/av_probe.h"

namespace kx {
namespace {

// A file may end a little before what was asked: the last group of pictures,
// the encoders' frame sizes and the rounding of the disc's playback times.
std::int64_t ToleranceUs(std::int64_t askedUs) { return std::max<std::int64_t>(1000000, askedUs / 20); }
// Nothing makes a file longer than asked but for the last picture's and
// sound frame's length: more is duplicated or misplaced picture.
constexpr std::int64_t kLongerToleranceUs = 1000000;

// The picture's length where there is one: a chapter track lasts as long
// as the chapters asked for, whatever came out. -1 when neither tells.
std::int64_t PlayingTimeUs(TAVProbe& probe) {
  TVideoStreamInfo video;
  if (probe.VideoStreamCount() > 0) probe.GetVideoStreamInfo(-1, video);
  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  return video.DurationUs >= 0 ? video.DurationUs : info.Duration;
}

// What a player shows as the file's length: its longest stream or chapter.
std::int64_t ShownTimeUs(TAVProbe& probe) {
  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  return info.Duration;
}

}  // namespace

std::string OutcomeSeconds(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", us / 1e6);
  return text;
}

TaskOutcome CheckTaskOutput(const std::string& title, const std::string& file, std::int64_t askedUs,
                            const TTerminateInfo& end) {
  TaskOutcome outcome{title, file, askedUs, -1, end.BadSectors, TaskOutcome::Verdict::Complete, {},
                      end.DamagedTimestamps};
  if (end.Exception) {
    outcome.Result = TaskOutcome::Verdict::Failed;
    outcome.Error = end.ExceptionMsg;
    return outcome;
  }
  TAVProbe probe;
  const bool readable = probe.Open(file);
  if (readable) outcome.GotUs = PlayingTimeUs(probe);
  if (!end.Finished) {
    outcome.Result = TaskOutcome::Verdict::Stopped;
    return outcome;
  }
  if (!readable) {
    outcome.Result = TaskOutcome::Verdict::Damaged;
    return outcome;
  }
  // Longer than asked is as wrong as shorter: a player shows duplicated
  // picture, or a container that claims more than it holds.
  if (const std::int64_t longestUs = std::max(outcome.GotUs, ShownTimeUs(probe));
      askedUs > 0 && longestUs > askedUs + kLongerToleranceUs) {
    outcome.GotUs = longestUs;
    outcome.Result = TaskOutcome::Verdict::Damaged;
  } else if (outcome.BadSectors > 0 || outcome.DamagedTimestamps > 0) {
    outcome.Result = TaskOutcome::Verdict::Damaged;
  } else if (outcome.GotUs >= 0 && askedUs > 0 && outcome.GotUs < askedUs - ToleranceUs(askedUs)) {
    outcome.Result = TaskOutcome::Verdict::Short;
  }
  return outcome;
}

std::string OutcomeText(const TaskOutcome& outcome) {
  using Verdict = TaskOutcome::Verdict;
  switch (outcome.Result) {
    case Verdict::Complete:
    case Verdict::Stopped:
      return {};
    case Verdict::Failed:
      return TaskFailureText(outcome.Title, outcome.Error);
    case Verdict::Short:
    case Verdict::Damaged:
      break;
  }
  return outcome.Title + (outcome.Result == Verdict::Short ? " is incomplete: " : " is damaged: ") +
         DamageFacts(outcome) + " (" + outcome.File + ").";
}

std::string EndedProgressText(const TaskOutcome& outcome) {
  using Verdict = TaskOutcome::Verdict;
  switch (outcome.Result) {
    case Verdict::Complete:
      return PercentText(100);
    case Verdict::Short:
    case Verdict::Damaged:
      return "Converted with damage";
    case Verdict::Failed:
      return "Failed";
    case Verdict::Stopped:
      break;
  }
  return "Cancelled";
}

std::string DamageFacts(const TaskOutcome& outcome) {
  std::vector<std::string> facts;
  if (outcome.GotUs >= 0 && outcome.AskedUs > 0 && outcome.GotUs > outcome.AskedUs + kLongerToleranceUs)
    facts.push_back(OutcomeSeconds(outcome.GotUs) + " came out where " + OutcomeSeconds(outcome.AskedUs) +
                    " were asked");
  else if (outcome.GotUs >= 0)
    facts.push_back(OutcomeSeconds(outcome.GotUs) +
                    (outcome.AskedUs > 0 ? " of " + OutcomeSeconds(outcome.AskedUs) : "") + " came out");
  if (outcome.BadSectors > 0)
    facts.push_back(std::to_string(outcome.BadSectors) + " sectors of the disc could not be read");
  if (outcome.DamagedTimestamps > 0)
    facts.push_back(std::to_string(outcome.DamagedTimestamps) + " damaged time stamps of the disc were repaired");
  if (facts.empty()) facts.push_back("the file cannot be read");
  std::string text;
  for (size_t i = 0; i < facts.size(); ++i) text += (i > 0 ? ", " : "") + facts[i];
  return text;
}

std::int64_t AskedDurationUs(std::int64_t spanUs, std::int64_t trimStartUs, std::int64_t trimLengthUs) {
  if (spanUs <= 0) return -1;
  const std::int64_t left = std::max<std::int64_t>(spanUs - std::max<std::int64_t>(trimStartUs, 0), 0);
  return trimLengthUs > 0 ? std::min(left, trimLengthUs) : left;
}

}  // namespace kx
