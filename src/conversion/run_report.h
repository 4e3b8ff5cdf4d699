#pragma once
// The report at the end of a run in the window: one row per task, what
// became of its title and of its file. A stopped title's file is kept under
// a name that says so, or removed when the user prefers. No Qt.
#include <string>
#include <vector>

#include "conversion/conversion_start.h"
#include "conversion/task_outcome.h"

namespace kx {

// The settings key of the report's choice to remove the files of cancelled titles.
inline constexpr char kRemoveCancelledKey[] = "RemoveCancelledFiles";

struct ReportRow {
  enum class Kind { Converted, Damaged, Failed, Cancelled };
  Kind Result = Kind::Converted;
  std::string Title;
  std::string ResultText;  // "Converted", "Converted with damage", "Failed", "Cancelled"
  std::string Details;     // the file, its length and size; what came out; the reason; what was kept
};

// The outcomes of a run's tasks (`tasks`, in any order, known by their
// files) and of the ticked titles left out at its start, in the order of
// their rows.
std::vector<TaskOutcome> RunOutcomes(const StartedConversion& started, const std::vector<TaskOutcome>& tasks);

// A stopped task that had not begun left no file: its File is emptied. (The
// file of one that had begun is already named as cancelled, CancelledName.)
void ClearFilesNotKept(std::vector<TaskOutcome>& outcomes);

// Whether a stopped task left a file.
bool HasCancelledFiles(const std::vector<TaskOutcome>& outcomes);

// Removes the files stopped tasks left, with their SubRip files (their File
// is emptied); answers a sentence for each file that could not be removed.
std::vector<std::string> RemoveCancelledFiles(std::vector<TaskOutcome>& outcomes);

// One row per outcome; `removeCancelled` says the stopped tasks' files go
// when the report closes.
std::vector<ReportRow> ReportRows(const std::vector<TaskOutcome>& outcomes, bool removeCancelled);

// "3 titles: 1 converted, 1 failed, 1 cancelled." (kinds without rows left out).
std::string ReportSummary(const std::vector<ReportRow>& rows);

// A file size for the user: "850 kB", "2.4 MB" (of 1000 bytes).
std::string FileSizeText(std::int64_t bytes);

}  // namespace kx
