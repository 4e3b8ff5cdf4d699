/*
 * Builds the end-of-run report. RunOutcomes matches each ended task to its row through its output
 * file and merges in the titles left out at the start, in row order. ClearFilesNotKept and
 * RemoveCancelledFiles settle what stopped tasks left on disk, emptying File where nothing
 * remains. ReportRows and ReportSummary turn the outcomes into rows and a one-line count. The
 * rows' details read File, so they show whatever the earlier steps left in it.
 */
#include "conversion/run_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kx {
namespace {

using Verdict = TaskOutcome::Verdict;
using Kind = ReportRow::Kind;

// A path without "/" is shown whole, because npos + 1 wraps to 0.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool Stopped(const TaskOutcome& outcome) { return outcome.Result == Verdict::Stopped; }

std::string ConvertedDetails(const TaskOutcome& outcome) {
  std::string text = FileName(outcome.File);
  // GotUs is -1 when the length is unknown, and then no length is shown.
  if (outcome.GotUs >= 0) text += ", " + OutcomeSeconds(outcome.GotUs);
  std::error_code error;
  // A file that cannot be sized is shown without a size rather than failing the row.
  if (const auto size = std::filesystem::file_size(outcome.File, error); !error)
    text += ", " + FileSizeText(static_cast<std::int64_t>(size));
  return text;
}

std::string CancelledDetails(const TaskOutcome& outcome, bool removeCancelled) {
  // File is empty once ClearFilesNotKept or RemoveCancelledFiles has emptied it.
  if (outcome.File.empty()) return "nothing was kept";
  if (removeCancelled) return FileName(outcome.File) + " is removed when this report closes";
  return (outcome.GotUs >= 0 ? OutcomeSeconds(outcome.GotUs) + " kept as " : "kept as ") + FileName(outcome.File);
}

ReportRow RowOf(const TaskOutcome& outcome, bool removeCancelled) {
  // Stopped breaks out to the Cancelled row after the switch.
  switch (outcome.Result) {
    case Verdict::Complete:
      return {Kind::Converted, outcome.Title, "Converted", ConvertedDetails(outcome)};
    case Verdict::Short:
    case Verdict::Damaged:
      return {Kind::Damaged, outcome.Title, "Converted with damage",
              FileName(outcome.File) + ": " + DamageFacts(outcome)};
    case Verdict::Failed:
      return {Kind::Failed, outcome.Title, "Failed", outcome.Error.empty() ? "no reason was given" : outcome.Error};
    case Verdict::Stopped:
      break;
  }
  return {Kind::Cancelled, outcome.Title, "Cancelled", CancelledDetails(outcome, removeCancelled)};
}

}  // namespace

std::vector<TaskOutcome> RunOutcomes(const StartedConversion& started, const std::vector<TaskOutcome>& tasks) {
  std::vector<std::pair<int, const TaskOutcome*>> byRow;
  // Tasks that run side by side end in any order; each has a file of its own.
  for (const TaskOutcome& outcome : tasks) {
    // Tasks are known by their output file; an outcome whose file is not among OutputFiles is
    // dropped.
    const auto file = std::find(started.OutputFiles.begin(), started.OutputFiles.end(), outcome.File);
    if (file == started.OutputFiles.end()) continue;
    // An entry's index in OutputFiles is its task index, which also indexes TaskRows.
    byRow.emplace_back(started.TaskRows[file - started.OutputFiles.begin()], &outcome);
  }
  // LeftOutRows and LeftOut are paired by index.
  for (size_t i = 0; i < started.LeftOut.size(); ++i) byRow.emplace_back(started.LeftOutRows[i], &started.LeftOut[i]);
  // Orders by row: a task of row 3, a left-out row 0 and a task of row 1 come out as 0, 1, 3.
  std::stable_sort(byRow.begin(), byRow.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TaskOutcome> outcomes;
  for (const auto& [row, outcome] : byRow) outcomes.push_back(*outcome);
  return outcomes;
}

void ClearFilesNotKept(std::vector<TaskOutcome>& outcomes) {
  for (TaskOutcome& outcome : outcomes) {
    std::error_code error;
    // An error while checking counts as no file, so File is emptied then too.
    if (Stopped(outcome) && !std::filesystem::is_regular_file(outcome.File, error)) outcome.File.clear();
  }
}

bool HasCancelledFiles(const std::vector<TaskOutcome>& outcomes) {
  for (const TaskOutcome& outcome : outcomes)
    if (Stopped(outcome) && !outcome.File.empty()) return true;
  return false;
}

std::vector<std::string> RemoveCancelledFiles(std::vector<TaskOutcome>& outcomes) {
  std::vector<std::string> errors;
  for (TaskOutcome& outcome : outcomes) {
    if (!Stopped(outcome) || outcome.File.empty()) continue;
    // The SubRip file goes first. One already gone counts as removed, and a failure here does not
    // stop the output's removal.
    if (!outcome.SubtitleFile.empty() && ::unlink(outcome.SubtitleFile.c_str()) != 0 && errno != ENOENT)
      errors.push_back("Can't remove the file " + outcome.SubtitleFile + ": " + std::strerror(errno));
    // Removed or already gone: File is emptied, so the row then says nothing was kept.
    if (::unlink(outcome.File.c_str()) == 0 || errno == ENOENT)
      outcome.File.clear();
    else
      errors.push_back("Can't remove the file " + outcome.File + ": " + std::strerror(errno));
  }
  return errors;
}

std::vector<ReportRow> ReportRows(const std::vector<TaskOutcome>& outcomes, bool removeCancelled) {
  std::vector<ReportRow> rows;
  for (const TaskOutcome& outcome : outcomes) rows.push_back(RowOf(outcome, removeCancelled));
  return rows;
}

std::string ReportSummary(const std::vector<ReportRow>& rows) {
  const std::pair<Kind, const char*> kinds[] = {{Kind::Converted, "converted"},
                                                {Kind::Damaged, "converted with damage"},
                                                {Kind::Failed, "failed"},
                                                {Kind::Cancelled, "cancelled"}};
  // A single row reads "1 title".
  std::string text = std::to_string(rows.size()) + (rows.size() == 1 ? " title" : " titles");
  // The first count follows ": " and the later ones ", ": 3 rows with 2 converted and 1 failed
  // give "3 titles: 2 converted, 1 failed."; no rows give "0 titles.".
  const char* separator = ": ";
  for (const auto& [kind, name] : kinds) {
    const auto count =
        std::count_if(rows.begin(), rows.end(), [kind](const ReportRow& row) { return row.Result == kind; });
    if (count == 0) continue;
    text += separator + std::to_string(count) + " " + name;
    separator = ", ";
  }
  return text + ".";
}

std::string FileSizeText(std::int64_t bytes) {
  // Below a million bytes the kilobytes are truncated: 999999 gives "999 kB", and 2400000 gives
  // "2.4 MB".
  if (bytes < 1'000'000) return std::to_string(bytes / 1000) + " kB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace kx
