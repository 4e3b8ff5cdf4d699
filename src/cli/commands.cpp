#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "app/disc_opening.h"
#include "app/folder_settings.h"
#include "app/global_object.h"
#include "app/parallel_titles.h"
#include "app/settings_store.h"
#include "app/title_row_texts.h"
#include "cli/console_messages.h"
#include "cli/disc_titles.h"
#include "cli/progress_line.h"
#include "cli/signals.h"
#include "cli/temp_folder.h"
#include "conversion/auto_crop.h"
#include "conversion/conversion_start.h"
#include "conversion/run_report.h"
#include "conversion/subtitle_file.h"
#include "conversion/task_outcome.h"
#include "dvd/dvd_plug_in.h"
#include "engine/component/main_thread_queue.h"
#include "profiles/profile_catalogue.h"
#include "profiles/output_file_name.h"
#include "profiles/profile_files.h"
#include "profiles/zoom_fit.h"

namespace kx::cli {
namespace {

namespace fs = std::filesystem;

bool SomethingOtherThanAFileAt(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error) && !fs::is_regular_file(path, error);
}

// The INI files where the window has them, installed on a first use. A
// settings folder that cannot take them (read-only) still lets the command
// line convert: the profiles are then read from the installed files.
ProfileIniFiles UserIniFiles() {
  CreateGlobalObject();
  const ProfileIniFiles ini{GlobalObject->FormatIniName(), GlobalObject->SettingsIniName()};
  try {
    InstallProfileFiles(ini.format, ini.settings);
  } catch (const SettingsError& error) {
    if (SomethingOtherThanAFileAt(ini.format) || SomethingOtherThanAFileAt(ini.settings)) throw;
    std::cerr << "Warning: " << error.what() << " The installed settings are used for this run.\n";
  }
  return ini;
}

bool LoadDvdPlugIn() {
  if (DVDPlugIn::LoadDVDLib(DVDPlugIn::ProgramLibAVFolder())) return true;
  std::cerr << "The DVD plug-in cannot be loaded from " << DVDPlugIn::ProgramLibAVFolder() << '\n';
  return false;
}

// The ".part" files conversions that died left in the output folder: named,
// or removed when asked.
void HandleLeftovers(const std::string& folder, bool remove) {
  for (const std::string& path : LeftoverOutputFiles(folder)) {
    if (!remove)
      std::cerr << "Left by a conversion that did not end: " << path << " (--remove-leftovers removes it)\n";
    else if (RemoveLeftoverPart(path))
      std::cerr << "Removed " << path << '\n';
    else
      std::cerr << "Cannot remove " << path << ": " << std::strerror(errno) << '\n';
  }
}

template <class Stream>
int PositionOf(const Stream* streams, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (streams[i].StreamId == id) return i;
  return -1;
}

// --crop: the margins must leave a picture; bars that cannot be found leave
// the title uncropped, which is said.
void ApplyCrop(const ConvertOptions::Crop& crop, const std::string& drive, const std::string& caption,
               TlvFilesRecord& rec) {
  if (!crop.automatic) {
    const BarMargins& m = crop.margins;
    if (m.left + m.right >= rec.TitleInfo.Width || m.top + m.bottom >= rec.TitleInfo.Height)
      throw UsageError("--crop leaves nothing of the " + std::to_string(rec.TitleInfo.Width) + " x " +
                       std::to_string(rec.TitleInfo.Height) + " picture of " + caption);
    SetSourceCrop(rec, m);
    return;
  }
  std::cerr << AutoCropText(caption, rec, ApplyAutoCrop(rec, drive)) << '\n';
}

// The command line's choices in a title's job record, as the main window's
// stream and chapter controls and the trim dialog would store them.
void ApplyChoices(const ConvertOptions& options, const std::string& caption, TlvFilesRecord& rec) {
  const TDVDTitleInfo& info = rec.TitleInfo;
  if (options.chapterTo) {
    if (*options.chapterTo > info.ChapterCount)
      throw UsageError(caption + " has " + std::to_string(info.ChapterCount) + " chapters");
    rec.ChapterFrom = *options.chapterFrom;
    rec.ChapterTo = *options.chapterTo;
  }
  if (options.audioId) {
    const int position = PositionOf(info.Audio, info.AudioCount, *options.audioId);
    if (position < 0) throw UsageError(caption + " has no audio stream " + std::to_string(*options.audioId));
    ChooseAudio(rec, position);
  }
  if (options.subtitleId) {
    const int position = *options.subtitleId == 0 ? info.SubtitleCount
                                                  : PositionOf(info.Subtitles, info.SubtitleCount, *options.subtitleId);
    if (position < 0) throw UsageError(caption + " has no subtitle stream " + std::to_string(*options.subtitleId));
    ChooseSubtitle(rec, position);
  }
  rec.TrimStart = options.trimStartUs;
  rec.TrimLength = options.trimLengthUs;
  if (options.crop) ApplyCrop(*options.crop, options.drive, caption, rec);
}

// The titles the command line asks for, one flag per title of the disc; none
// (after saying why) when it asks for a main feature the disc does not have.
std::optional<std::vector<bool>> TicksOf(const ConvertOptions& options, const std::vector<DiscTitle>& titles) {
  switch (options.choice) {
    case TitleChoice::All: return std::vector<bool>(titles.size(), true);
    case TitleChoice::DiscDefault:
      if (const std::string why = DefaultTicksReason(titles); !why.empty()) std::cerr << why << '\n';
      return DefaultTicks(titles);
    case TitleChoice::MainFeature: {
      const int main = MainFeaturePosition(titles);
      if (main < 0) {
        std::cerr << "The disc has no main feature: no title plays its cells once and in order.\n";
        return std::nullopt;
      }
      std::vector<bool> ticks(titles.size(), false);
      ticks[main] = true;
      return ticks;
    }
    case TitleChoice::Listed: break;
  }
  for (int wanted : options.titles)
    if (std::none_of(titles.begin(), titles.end(), [wanted](const DiscTitle& t) { return t.TitleIndex + 1 == wanted; }))
      throw UsageError("the disc has no readable title " + std::to_string(wanted));
  std::vector<bool> ticks;
  for (const DiscTitle& title : titles)
    ticks.push_back(std::count(options.titles.begin(), options.titles.end(), title.TitleIndex + 1) > 0);
  return ticks;
}

// A task's output file, then its SubRip file when one was written.
void PrintFiles(const TaskOutcome& outcome) {
  std::cout << outcome.File << std::endl;
  std::error_code error;
  if (!outcome.SubtitleFile.empty() && fs::is_regular_file(outcome.SubtitleFile, error))
    std::cout << outcome.SubtitleFile << std::endl;
}

// The settings the run reads: a copy of the user's in `folder` with the
// command line's profile, output folder and choices, so the window's stay
// as the user left them.
ProfileIniFiles RunSettings(const ConvertOptions& options, const ProfileIniFiles& userIni, const std::string& folder) {
  const ProfileIniFiles ini{userIni.format, folder + "/" + kSettingsIniFile, userIni.settings};
  if (fs::exists(userIni.settings)) fs::copy_file(userIni.settings, ini.settings);
  if (!options.profile.empty()) {
    const int code = ProfileCode(options.profile);
    StoreCurrentProfile(ini.settings, ProfileName(code), code);
  }
  if (!options.outDir.empty())
    WriteString(ini.settings, kSettingsSection, kOutPutDirKey, fs::absolute(options.outDir).string());
  if (options.parallel) StoreParallelTitles(ini.settings, *options.parallel);
  if (options.subtitleFiles) StoreWriteSubtitleFiles(ini.settings, true);
  return ini;
}

// One job record per title of the disc, the ticked ones with the command
// line's choices, and the title list's rows, which point at the records.
struct TitleJobs {
  std::vector<TlvFilesRecord> records;
  std::vector<TitleRowRef> rows;

  TitleJobs(const ConvertOptions& options, const std::vector<DiscTitle>& titles, const std::vector<bool>& ticks) {
    records.reserve(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
      const DiscTitle& title = titles[i];
      const std::string caption = TitleRowTexts(title.TitleIndex, title.Info)[colSource];
      records.push_back(NewTitleJob(title.TitleIndex, title.Info));
      if (ticks[i]) ApplyChoices(options, caption, records.back());
      rows.push_back({caption, ticks[i], &records.back()});
    }
  }
  TitleJobs(const TitleJobs&) = delete;
  TitleJobs& operator=(const TitleJobs&) = delete;
};

// What the tasks of a run came to, in the order they ended, and whether a
// stop signal ended the run.
struct RunEnd {
  std::vector<TaskOutcome> tasks;
  bool stopped = false;
};

// Runs the started tasks with a progress line; each task's file and any
// sentence about it are printed as it ends. A stop signal stops them all.
// Returns once the run has ended and its tasks are cleared.
RunEnd RunTasks(TFFEncoder& encoder, StartedConversion& started, const std::vector<TitleRowRef>& rows) {
  ProgressLine progress(isatty(STDERR_FILENO) == 1);
  const auto captionOf = [&](int task) { return rows[started.TaskRows[task]].Caption; };
  encoder.SetOnProgress([&](TFFEncoder*, PProgressInfo info) {
    progress.Report(captionOf(info->TaskIndex), *info, encoder.TasksCount());
  });
  RunEnd end;
  bool runEnded = false;
  // Ends arrive on short-lived threads, in order; each is handed to this
  // thread, which checks the file and prints it while it waits below.
  encoder.SetOnTerminate([&](TFFEncoder*, const TTerminateInfo& info) {
    MainThreadQueue::Instance().Call([&] {
      if (info.TaskIndex < 0) {
        runEnded = true;
        return;
      }
      progress.EndTask(info.TaskIndex);
      const TaskOutcome& outcome = end.tasks.emplace_back(TaskEnded(started, captionOf(info.TaskIndex), info));
      if (info.Finished) PrintFiles(outcome);
      if (const std::string text = OutcomeText(outcome); !text.empty()) std::cerr << text << '\n';
    });
  });

  encoder.StartTask(started.TitlesAtOnce);
  while (!runEnded) {
    MainThreadQueue::Instance().WaitDraining([&] { return runEnded || (StopSignalled() && !end.stopped); });
    if (StopSignalled() && !end.stopped) {
      end.stopped = true;
      encoder.Stop(true);
    }
  }
  encoder.ClearTasks();
  return end;
}

// 0 when every ticked title came out whole; 3 when each became a file but
// some are short or damaged; 1 when one failed, was left out or was stopped.
int ExitStatus(const std::vector<TaskOutcome>& outcomes) {
  using Verdict = TaskOutcome::Verdict;
  bool damaged = false;
  for (const TaskOutcome& outcome : outcomes) {
    if (outcome.Result == Verdict::Failed || outcome.Result == Verdict::Stopped) return 1;
    damaged = damaged || outcome.Result != Verdict::Complete;
  }
  return damaged ? kDamagedExitStatus : 0;
}

// The end of a run, from the outcomes of every ticked title (its tasks' and
// those left out at the start, as the window's report lists them).
int EndOfRun(std::vector<TaskOutcome> outcomes, bool stopped) {
  ClearFilesNotKept(outcomes);
  for (const TaskOutcome& outcome : outcomes)
    if (outcome.Result == TaskOutcome::Verdict::Stopped && !outcome.File.empty()) PrintFiles(outcome);
  if (stopped) std::cerr << "Stopped.\n";
  return ExitStatus(outcomes);
}

}  // namespace

int ListTitles(const std::string& drive) {
  ConsoleMessages messages;
  if (!LoadDvdPlugIn()) return 1;
  const std::vector<DiscTitle> titles = ReadTitlesOf(drive, messages);
  for (const DiscTitle& title : titles) {
    const auto texts = TitleRowTexts(title.TitleIndex, title.Info);
    std::cout << texts[colSource] << texts[colDuration] << texts[colFrameSize] << ' '
              << TitleShape(title.Info).Text() << texts[colVideoFormat] << "   "
              << title.Info.ChapterCount << " chapters" << FeatureText(title.Role, title.RoleReason) << '\n';
    for (int i = 0; i < title.Info.AudioCount; ++i)
      std::cout << "    audio     " << StreamEntryText(title.Info.Audio[i]) << '\n';
    for (int i = 0; i < title.Info.SubtitleCount; ++i)
      std::cout << "    subtitle  " << StreamEntryText(title.Info, title.Info.Subtitles[i]) << '\n';
  }
  return titles.empty() ? 1 : 0;
}

int ListProfiles() {
  const std::string settings = UserIniFiles().settings;
  const CurrentProfile profile = ReadCurrentProfile(settings);
  if (const std::string text = UnknownCodeText(profile, settings); !text.empty()) std::cerr << "Warning: " << text << '\n';
  const int current = profile.code;
  const auto groups = ProfileGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    std::cout << groups[g].caption << '\n';
    for (size_t e = 0; e < groups[g].names.size(); ++e) {
      const int code = FormatCode(static_cast<int>(g), static_cast<int>(e));
      std::cout << (code == current ? "  * " : "    ") << code << "  " << groups[g].names[e] << '\n';
    }
  }
  return 0;
}

int Convert(const ConvertOptions& options) {
  const ProfileIniFiles userIni = UserIniFiles();
  const TempFolder scratch;
  const ProfileIniFiles ini = RunSettings(options, userIni, scratch.Path());
  HandleLeftovers(OutputFolder(ini.settings), options.removeLeftovers);

  ConsoleMessages messages;
  if (!LoadDvdPlugIn()) return 1;
  const std::vector<DiscTitle> titles = ReadTitlesOf(options.drive, messages);
  if (titles.empty()) return 1;
  const std::optional<std::vector<bool>> ticks = TicksOf(options, titles);
  if (!ticks) return 1;
  TitleJobs jobs(options, titles, *ticks);  // the start sets each record's Zoom

  TFFEncoder encoder;
  StartedConversion started = StartConversion(jobs.rows, options.drive, ini, encoder, messages);
  if (!started.Ready) return 1;
  if (StopSignalled()) {
    // A stop during the set-up: nothing ran, the tasks' empty files go with them.
    encoder.ClearTasks();
    std::cerr << "Stopped.\n";
    return 1;
  }
  const RunEnd end = RunTasks(encoder, started, jobs.rows);
  return EndOfRun(RunOutcomes(started, end.tasks), end.stopped);
}

}  // namespace kx::cli
