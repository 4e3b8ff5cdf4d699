#pragma once
// The progress of a conversion on standard error: on a terminal one line
// rewritten in place with every running task (percent, frames per second,
// time left); otherwise a plain line at every tenth of a task. Main thread.
#include <chrono>
#include <map>
#include <string>

#include "engine/component/event_records.h"

namespace kx::cli {

class ProgressLine {
 public:
  explicit ProgressLine(bool terminal) : terminal_(terminal) {}

  void Report(const std::string& caption, const TProgressInfo& info, int tasksCount);
  // Task `taskIndex` has ended: on a terminal its last state stays on a
  // line of its own, above the line of the tasks still running.
  void EndTask(int taskIndex);

 private:
  struct Task {
    std::chrono::steady_clock::time_point start;
    int shownTenth = -1;
    std::string text;  // what the line shows of it
  };
  void Redraw();

  bool terminal_;
  std::map<int, Task> running_;  // by task index
  bool lineOpen_ = false;
};

}  // namespace kx::cli
