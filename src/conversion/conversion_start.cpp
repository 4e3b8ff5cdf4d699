#include "conversion/conversion_start.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "base/time_units.h"
#include "dvd/language_codes.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "app/snapshot_settings.h"
#include "conversion/open_files_left.h"
#include "conversion/output_naming.h"
#include "conversion/subtitle_file.h"
#include "conversion/task_outcome.h"
#include "dvd/dvd_plug_in.h"
#include "engine/setup/dvd_input.h"
#include "profiles/output_file_name.h"
#include "profiles/profile_catalogue.h"
#include "profiles/profile_choice_check.h"
#include "profiles/profile_limits.h"
#include "profiles/profile_source.h"
#include "profiles/text_subtitles.h"

namespace kx {
namespace {

constexpr char kWarning[] = "Warning";

// The work priority chosen in the preferences: 0 "Idle", 1 "Normal", 2 "Lower", 3 "Lowest".
TThreadPriority WorkPriority(int item) {
  switch (item) {
    case 0: return TThreadPriority::tpIdle;
    case 2: return TThreadPriority::tpLower;
    case 3: return TThreadPriority::tpLowest;
    default: return TThreadPriority::tpNormal;
  }
}

// The crop dialog's margins go to the encoder only when one of them cuts;
// then all four do, so the builder sees the record's margins as they are.
void CopyCrop(const TlvFilesRecord& rec, TOutputOptions& out) {
  if (rec.CropTop <= 0 && rec.CropBottom <= 0 && rec.CropLeft <= 0 && rec.CropRight <= 0) return;
  out.CropTop = rec.CropTop;
  out.CropBottom = rec.CropBottom;
  out.CropLeft = rec.CropLeft;
  out.CropRight = rec.CropRight;
}

// The disc's language of the track with `streamId` among `tracks`, as
// output files name it; empty when no track has that id or the disc names none.
template <class Track>
std::string TrackLanguage(const Track* tracks, int count, int streamId) {
  for (const Track& track : std::span(tracks, static_cast<std::size_t>(count)))
    if (track.StreamId == streamId)
      return OutputLanguageCode(std::string(track.LangCode, strnlen(track.LangCode, sizeof track.LangCode)));
  return {};
}

// Output tracks carry the disc's language, not "und": the audio track the
// reader delivers (the chosen one; the first when the choice names none) and
// the chosen subtitle track.
void CopyLanguages(const TlvFilesRecord& rec, const TDVDTitleInfo& title, TOutputOptions& out) {
  const int audioCount = std::clamp(title.AudioCount, 0, int{DVD_MAX_AUDIO});
  const bool chosenExists = std::any_of(title.Audio, title.Audio + audioCount, [&rec](const TDVDAudioInfo& track) {
    return track.StreamId == rec.AudioStreamId;
  });
  const int audioId = chosenExists || audioCount == 0 ? rec.AudioStreamId : title.Audio[0].StreamId;
  out.AudioLanguage = TrackLanguage(title.Audio, audioCount, audioId);
  out.SubtitleLanguage = TrackLanguage(title.Subtitles, std::clamp(title.SubtitleCount, 0, int{DVD_MAX_SUBTITLES}),
                                       rec.SubtitleStreamId);
}

// How long the chosen chapters play: the disc's playback time for the whole
// title, else what the demuxer makes of the chapters delivered.
std::int64_t ChosenSpanUs(const TlvFilesRecord& rec, const TDVDTitleInfo& title, TAVProbe& input) {
  if (rec.ChapterFrom <= 1 && rec.ChapterTo >= title.ChapterCount) return std::llround(title.Duration * 1e6);
  TFileStreamInfo info;
  input.GetFileStreamInfo(info);
  return info.Duration;
}

std::string SecondsText(std::int64_t us) { return std::to_string(WholeSecondsOf(us)); }

// `ini` holds the output folder; the profile is read from `profile`.
void AddTitleTask(const TitleRowRef& row, int rowIndex, const std::string& drive, const ProfileIniFiles& ini,
                  const ProfileSource& profile, TFFEncoder& encoder, MessageBoxes& boxes, StartedConversion& started) {
  TlvFilesRecord& rec = *row.Record;
  const auto noteLeftOut = [&](const std::string& reason) {
    started.LeftOutRows.push_back(rowIndex);
    started.LeftOut.push_back({row.Caption, {}, -1, -1, 0, TaskOutcome::Verdict::Failed, reason});
  };
  const auto leaveOut = [&](const std::string& reason) {
    boxes.Show(kWarning, TaskFailureText(row.Caption, reason), MessageIcon::Warning);
    noteLeftOut(reason);
  };
  TDVDTitleInfo title;
  if (!DVDPlugIn::GetTitleInfo(rec.TitleIndex, title)) {
    boxes.Show(kWarning, "Title #" + std::to_string(rec.TitleIndex + 1) + " is invalid", MessageIcon::Warning);
    return noteLeftOut("the title is invalid");
  }
  if (const std::string problem = OpenFilesProblem(profile.ini.settings); !problem.empty()) return leaveOut(problem);
  const std::string section = FormatSection(profile.code);
  const bool subtitleFile = WantsSubtitleFile(ini.settings, rec);
  OutputFileNames names;
  try {
    const std::string source =
        OutputSourceName(row.Caption, drive, rec.TitleIndex, ReadNameAfterDisc(ini.settings));
    names = MakeOutputFileName(ini.settings, source, "." + ReadString(profile.ini.format, section, "FileExt", "mp4"),
                               boxes,
                               subtitleFile ? std::vector<std::string>{kSubtitleFileExtension} : std::vector<std::string>{});
  } catch (const FileError& error) {
    return leaveOut(error.what());
  }
  rec.Zoom = ReadString(profile.ini.settings, section, "parazoom", "lbox");
  TDVDParam param = ChosenChaptersParam(rec);
  if (ProfileCopiesEveryStream(profile.ini, profile.code)) param.Streams = DVD_STREAMS_ALL;
  DVDPlugIn::SetDVDParam(param);

  const AskYesNo ask = [&boxes](const std::string& caption, const std::string& text) {
    return boxes.AskYesNo(caption, text);
  };
  TitleTaskOptions options = TitleTaskOptionsOf(rec, title, profile.ini, profile.code, ask);
  // The engine writes it beside whichever name the output gets.
  if (subtitleFile) options.Output.SubtitleTextFile = SubtitleFileOf(names.first);
  // Opens the input now, so the plug-in takes over the parameters just set.
  const int task = encoder.AddTask(std::string(kDvdInputPrefix) + drive, &options.Input);
  if (task < 0) return leaveOut(encoder.LastErrMsg());
  const std::int64_t spanUs = ChosenSpanUs(rec, title, encoder.InputProbe(task, 0));
  const std::int64_t askedUs = AskedDurationUs(spanUs, rec.TrimStart, rec.TrimLength);
  if (askedUs == 0) {
    encoder.RemoveTask(task);
    return leaveOut("the trim starts at second " + SecondsText(rec.TrimStart) + ", after the end of its " +
                    SecondsText(spanUs) + " seconds");
  }
  if (!encoder.SetOutputFile(task, names.first, &options.Output, {names.nameFor, CancelledName})) {
    leaveOut(encoder.LastErrMsg());
    encoder.RemoveTask(task);
    return;
  }
  started.TaskRows.push_back(rowIndex);
  started.OutputFiles.push_back(names.first);
  started.SubtitleFiles.push_back(options.Output.SubtitleTextFile);
  started.AskedDurationsUs.push_back(askedUs);
  started.PartStartsUs.push_back(DvdTitleStartUs(encoder.InputProbe(task, 0).Input()) +
                                 std::max<std::int64_t>(rec.TrimStart, 0));
}

}  // namespace

TitleTaskOptions TitleTaskOptionsOf(const TlvFilesRecord& rec, const TDVDTitleInfo& title, const ProfileIniFiles& ini,
                                    int formatCode, const AskYesNo& ask) {
  TitleTaskOptions options;
  InitInputOptions(options.Input);
  if (rec.TrimStart >= 0) options.Input.StartTime = rec.TrimStart;
  TOutputOptions& out = options.Output;
  InitOutputOptions(out);
  CopyCrop(rec, out);
  BuildOutputOptions(ini, rec, formatCode, out, title, ask);
  if (ProfileCopiesEveryStream(ini, formatCode)) {
    // Copied packets keep the disc's time stamps, and a DVD's video carries
    // them on some pictures only: the demuxer works out the others, as a
    // container such as Matroska needs one on every packet. Each track's
    // language comes from the disc's own streams.
    options.Input.ExtOptions = "fflags=+genpts";
  } else {
    CopyLanguages(rec, title, out);
  }
  ApplyTextSubtitles(ini, formatCode, out);
  if (rec.TrimLength > 0) out.RecordingTime = rec.TrimLength;
  out.CustomHook = NeedsFrameHook(rec);
  return options;
}

StartedConversion StartConversion(std::span<const TitleRowRef> rows, const std::string& drive,
                                  const ProfileIniFiles& ini, TFFEncoder& encoder, MessageBoxes& boxes) {
  StartedConversion started;
  const std::string libAV = DVDPlugIn::ProgramLibAVFolder();
  if (!encoder.AVLibLoaded() && !encoder.LoadAVLib(libAV)) return started;
  if (!DVDPlugIn::IsDVDLibLoaded() && !DVDPlugIn::LoadDVDLib(libAV)) return started;
  if (std::none_of(rows.begin(), rows.end(), [](const TitleRowRef& row) { return row.Ticked; })) {
    boxes.Show(kWarning, kNoTickedTitleText, MessageIcon::Warning);
    return started;
  }
  const ProfileSource profile = ReadProfileSource(ini);
  for (const std::string& note : profile.notes) boxes.Show(kWarning, note, MessageIcon::Warning);
  for (const auto& check : {ProfileValueProblem, ProfileChoiceProblem}) {
    if (const std::string problem = check(profile.ini, profile.code); !problem.empty()) {
      boxes.Show(kWarning, problem, MessageIcon::Warning);
      return started;
    }
  }
  encoder.ClearTasks();
  // Copied pictures are never decoded, so there is nothing to preview.
  started.PicturesDecoded = !ProfileCopiesEveryStream(profile.ini, profile.code);
  encoder.SetPreview(started.PicturesDecoded);
  encoder.SetThreadPriority(WorkPriority(ReadSnapshotSettings(ini.settings).priority));
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Ticked) AddTitleTask(rows[r], static_cast<int>(r), drive, ini, profile, encoder, boxes, started);
  started.Ready = !started.TaskRows.empty();
  started.TitlesAtOnce = ReadParallelTitles(ini.settings);
  return started;
}

TaskOutcome TaskEnded(StartedConversion& started, const std::string& caption, const TTerminateInfo& end) {
  std::string& file = started.OutputFiles.at(end.TaskIndex);
  if (!end.OutputFile.empty()) file = end.OutputFile;
  TaskOutcome outcome = CheckTaskOutput(caption, file, started.AskedDurationsUs.at(end.TaskIndex), end);
  // The SubRip file follows its output's name.
  std::string& subtitleFile = started.SubtitleFiles.at(end.TaskIndex);
  if (!subtitleFile.empty()) subtitleFile = SubtitleFileOf(file);
  outcome.SubtitleFile = subtitleFile;
  return outcome;
}

std::string TaskFailureText(const std::string& caption, const std::string& error) {
  return caption + " could not be converted: " + error;
}

}  // namespace kx
