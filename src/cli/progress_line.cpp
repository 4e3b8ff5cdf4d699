/*
 * Keeps one entry per running task, keyed by task index, with its start time, the tenth of
 * progress last shown and its text. Report updates the task's entry and then either redraws the
 * shared terminal line or prints a plain line. EndTask moves the task's final text to a line of
 * its own.
 */
#include "cli/progress_line.h"

#include <iostream>

#include "app/title_row_texts.h"
#include "conversion/progress_texts.h"

namespace kx::cli {

void ProgressLine::Report(const std::string& caption, const TProgressInfo& info, int tasksCount) {
  const auto now = std::chrono::steady_clock::now();
  const auto [entry, added] = running_.try_emplace(info.TaskIndex);
  Task& task = entry->second;
  if (added) task.start = now;
  const int percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
  // Off a terminal a line is printed only when the percent reaches a new tenth: 37% then 39%
  // prints once, and 40% prints again.
  if (!terminal_ && percent / 10 == task.shownTenth) return;
  task.shownTenth = percent / 10;

  task.text = caption + " " + TaskNumberText(info.TaskIndex, tasksCount) + " " + PercentText(percent);
  if (info.FPS >= 0) task.text += "  " + SpeedText(info.FPS);
  const double elapsed = std::chrono::duration<double>(now - task.start).count();
  if (const auto left = SecondsLeft(elapsed, info.CurrentDuration, info.TotalDuration))
    task.text += "  " + DurationText(*left) + " left";
  if (terminal_) Redraw();
  else std::cerr << task.text << '\n';
}

void ProgressLine::Redraw() {
  std::string line;
  for (const auto& [index, task] : running_) line += (line.empty() ? "" : "  |  ") + task.text;
  // Carriage return then ESC[K returns to the line's start and clears it before the new text.
  std::cerr << "\r\033[K" << line << std::flush;
  lineOpen_ = true;
}

void ProgressLine::EndTask(int taskIndex) {
  const auto ended = running_.find(taskIndex);
  if (ended == running_.end()) return;
  if (lineOpen_) {
    std::cerr << "\r\033[K" << ended->second.text << '\n';
    lineOpen_ = false;
  }
  running_.erase(ended);
  if (terminal_ && !running_.empty()) Redraw();
}

}  // namespace kx::cli
