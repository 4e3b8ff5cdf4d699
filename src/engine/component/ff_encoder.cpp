/*
 * Keeps the task list, gives each task callbacks that report under its current index, and drives a
 * run. StartTask resets the run counters under runMutex_, closes every task's inputs and starts
 * `parallel` tasks on workers, or each task in turn inline. Every task's end goes to DoTerminate,
 * which reports it, counts it and, in a threaded run, starts the next task from the ending thread.
 * Once no task is left to claim and every task has counted, DoTerminate sets allTerminated_ and
 * sends the run end; only after that does ClearTasks accept a list that was run. Preview settings
 * are pushed into every task under the preview lock.
 */
#include "engine/component/ff_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "engine/support/ffmpeg_loader.h"
#include "engine/component/main_thread_queue.h"
#include "engine/options/option_plan.h"
#include "engine/component/preview_lock.h"

namespace kx {

TFFEncoder::TFFEncoder() : events_(this) {}

TFFEncoder::~TFFEncoder() {
  // Tasks that never ran go without an end report.
  if (working_) Stop(true);
  tasks_.clear();
}

void TFFEncoder::RefuseWhileWorking(const char* operation) const {
  if (working_) throw std::runtime_error(std::string("Cannot ") + operation + " while working.");
}

// Accepts 0 to TasksCount()-1; with three tasks, index 3 raises "Task index out of bounds (3)".
TFFmpeg& TFFEncoder::Task(int task) {
  if (task < 0 || task >= TasksCount())
    throw std::out_of_range("Task index out of bounds (" + std::to_string(task) + ")");
  return *tasks_[task];
}

// The bitmap bit needs both the property and an assigned handler: PreviewBitmap on with no
// OnPreviewBitmap handler gives no bitmap bit.
int TFFEncoder::PreviewFlags() const {
  return (preview_ ? kPreviewWindowFlag : 0) | (ServesPreviewBitmap() ? kPreviewBitmapFlag : 0);
}

void TFFEncoder::SetPreviewFlag(int flag, bool on) {
  // A worker holds the preview lock while it waits for a main-thread call.
  auto lock = LockDraining(PreviewLock());
  for (auto& task : tasks_) task->ApplyPreviewFlags(on ? task->PreviewFlags() | flag : task->PreviewFlags() & ~flag);
}

void TFFEncoder::SetPreview(bool on) {
  SetPreviewFlag(kPreviewWindowFlag, on);
  preview_ = on;
}

// The bit follows ServesPreviewBitmap rather than `on`, so switching this on without a handler
// leaves the tasks' bit cleared until SetOnPreviewBitmap assigns one.
void TFFEncoder::SetPreviewBitmap(bool on) {
  previewBitmap_ = on;
  SetPreviewFlag(kPreviewBitmapFlag, ServesPreviewBitmap());
}

void TFFEncoder::SetOnPreviewBitmap(TPreviewBitmapEvent handler) {
  events_.SetOnPreviewBitmap(std::move(handler));
  SetPreviewFlag(kPreviewBitmapFlag, ServesPreviewBitmap());
}

// On failure the loader's own error text becomes LastErrMsg.
bool TFFEncoder::LoadAVLib(const std::string& folder) {
  FFLoader().SetLibPath(folder);
  if (FFLoader().LoadLibs(kEncoderLibs)) return true;
  lastErrMsg_ = FFLoader().LastError();
  return false;
}

bool TFFEncoder::AVLibLoaded() const { return FFLoader().LibsLoaded(kEncoderLibs); }

// The lambdas keep the task pointer and read Index() at each call, so after RemoveTask renumbers
// the list, reports carry the new position. previewWindow is left unset here because SetCallbacks
// gives each task its own.
TEngineCallbacks TFFEncoder::CallbacksOf(TFFmpeg& task) {
  TFFmpeg* const t = &task;
  TEngineCallbacks callbacks;
  callbacks.progress = [this, t](TProgressInfo& info) { events_.Progress(t->Index(), info); };
  callbacks.previewBitmap = [this, t](const TBitmap& picture, std::int64_t ptsUs, int frameNumber) {
    events_.PreviewBitmap(t->Index(), picture, ptsUs, frameNumber);
  };
  callbacks.customHook = [this, t](THookInfo& info) { events_.CustomHook(t->Index(), info); };
  callbacks.customHookWanted = [this] { return events_.HasOnCustomHook(); };
  callbacks.pictureHook = [this, t] { return events_.PictureHookOf(t->Index()); };
  return callbacks;
}

int TFFEncoder::AddTask(const std::string& fileName, TInputOptions* options) {
  RefuseWhileWorking("AddTask");
  if (!AVLibLoaded()) {
    lastErrMsg_ = "The media libraries are not loaded.";
    return -1;
  }
  // Only the task being set up keeps its input open: a long queue would
  // otherwise hold every title's demuxer buffers and disc reader.
  if (!tasks_.empty()) tasks_.back()->CloseInputs();
  try {
    auto task = std::make_unique<TFFmpeg>();
    task->SetOption("v", "1");
    task->SetPreviewFlags(PreviewFlags());
    // The task's single end report goes to DoTerminate, which counts it toward the run end.
    task->SetCallbacks(CallbacksOf(*task), [this](TFFmpeg& ended) { DoTerminate(&ended); });
    // The input count before OpenInput is the slot the new input will take: 0 for a fresh task.
    const int input = static_cast<int>(task->Inputs().size());
    if (options) {
      if (options->FileName.empty()) options->FileName = fileName;
      task->InputOptionsAt(input) = *options;
      // The options are applied before OpenInput so that they act on the opening itself.
      for (const TOptionCall& call : PlanInputOptions(*options)) task->SetOption(call.Name, call.Value);
    }
    if (!task->OpenInput(fileName)) {
      lastErrMsg_ = task->LastError();
      return -1;
    }
    // The probe is tied to the context OpenInput has just appended.
    task->InputProbe(input).Attach(task->Inputs().back().ctx.get());
    task->SetIndex(TasksCount());
    tasks_.push_back(std::move(task));
    return TasksCount() - 1;
  } catch (const std::exception& error) {
    lastErrMsg_ = error.what();
    return -1;
  }
}

bool TFFEncoder::SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options,
                               TOutputNaming naming) {
  RefuseWhileWorking("SetOutputFile");
  TFFmpeg& task = Task(taskIndex);
  // The current output count is the slot this call fills; it is checked against kMaxOutputFiles
  // first.
  const int output = static_cast<int>(task.OutputCount());
  if (output >= kMaxOutputFiles) {
    lastErrMsg_ = "max output files " + std::to_string(kMaxOutputFiles) + " reached";
    return false;
  }
  TOutputOptions& stored = task.OutputOptionsAt(output);
  try {
    // The inputs may have been closed when a later task was added; they are opened again before
    // the output is set up.
    task.ReopenInputs();
    TOutputOptionPlan plan;
    if (options) {
      if (options->FileName.empty()) options->FileName = fileName;
      stored = *options;
      plan = PlanOutputOptions(*options);
      // The target and the BeforeCreate options go in before CreateOutput, and the AfterCreate
      // options only once it succeeds.
      if (plan.Target) task.SetTarget(plan.Target->Type, plan.Target->Norm, plan.Target->FallbackNorm);
      for (const TOptionCall& call : plan.BeforeCreate) task.SetOption(call.Name, call.Value);
      if (options->CustomHook) task.SetCustomHookEnabled(true);
    } else {
      InitOutputOptions(stored);
    }
    if (task.CreateOutput(fileName, options && options->Join, std::move(naming)) < 0) {
      lastErrMsg_ = task.LastError();
      InitOutputOptions(stored);
      return false;
    }
    for (const TOptionCall& call : plan.AfterCreate) task.SetOption(call.Name, call.Value);
    return true;
  } catch (const std::exception& error) {
    lastErrMsg_ = error.what();
    // The slot is blanked only if no output was created, so an output that already exists keeps
    // its options.
    if (static_cast<int>(task.OutputCount()) == output) InitOutputOptions(stored);
    return false;
  }
}

void TFFEncoder::RemoveTask(int task) {
  RefuseWhileWorking("RemoveTask");
  Task(task);  // raises for an index out of bounds
  tasks_.erase(tasks_.begin() + task);
  // Later tasks move down one place; removing task 1 of 4 renumbers the former 2 and 3 as 1 and 2.
  for (int i = task; i < TasksCount(); ++i) tasks_[i]->SetIndex(i);
}

void TFFEncoder::ClearTasks() {
  // Allowed before any run, or once DoTerminate has set allTerminated_ at the run end.
  if (working_ && !allTerminated_) throw std::runtime_error("Cannot ClearTasks while working.");
  // The run has ended: no worker reads the list any more, though the last
  // ones may still be returning; each task awaits its own.
  tasks_.clear();
  lastErrMsg_.clear();
  std::lock_guard lock(runMutex_);
  // The counters go back to their initial values, so the next AddTask and StartTask are accepted.
  finishedCount_ = 0;
  nextTask_ = -1;
  tasksLeft_ = 0;
  allTerminated_ = false;
  threaded_ = false;
  tasksAtOnce_ = 1;
  working_ = false;
}

void TFFEncoder::StartTask(int parallel) {
  RefuseWhileWorking("StartTask");
  {
    std::lock_guard lock(runMutex_);
    finishedCount_ = 0;
    nextTask_ = 0;
    tasksLeft_ = TasksCount();
    allTerminated_ = false;
    threaded_ = parallel > 0;
    // For example, parallel 0 gives 1, parallel 8 with three tasks gives 3, and an empty list
    // gives 1.
    tasksAtOnce_ = std::clamp(parallel, 1, std::max(TasksCount(), 1));
  }
  working_ = true;
  // Each task opens its inputs again when it starts.
  for (auto& task : tasks_) task->CloseInputs();
  // An empty run still ends, or the list would stay locked for good.
  if (tasks_.empty()) return DoTerminate(nullptr);
  while (true) {
    {
      std::lock_guard lock(runMutex_);
      // tasksLeft_ is read under the lock because in a threaded run an ending worker may already
      // be claiming tasks.
      if (tasksLeft_ <= 0) break;
    }
    StartNextTask();
    // A threaded run starts `parallel` tasks here and leaves the rest to DoTerminate. An inline
    // run returns from StartNextTask only after the task has ended, so this loop works through the
    // whole list.
    if (threaded_ && --parallel <= 0) break;
  }
}

void TFFEncoder::StartNextTask() {
  TFFmpeg* task = nullptr;
  {
    std::lock_guard lock(runMutex_);
    if (tasksLeft_ <= 0) return;
    --tasksLeft_;
    // Claiming the index and decrementing tasksLeft_ under one lock keeps the main thread and
    // ending workers from taking the same task.
    task = tasks_[nextTask_++].get();
    task->SetTasksAtOnce(tasksAtOnce_);
  }
  task->SetProgressIntervalUs(static_cast<std::int64_t>(progressIntervalMs_) * 1000);
  // Start is called outside runMutex_: an inline run ends inside it and calls DoTerminate, which
  // takes that lock again. The interval is converted to µs, so 500 ms becomes 500000.
  task->Start(threaded_, threadPriority_);
}

void TFFEncoder::DoTerminate(TFFmpeg* task) {
  if (task)
    events_.Terminate({task->Index(), task->Finished(), task->Failed(), task->ErrorMessage(), task->BadSectors(),
                       task->DamagedTimestamps(),
                       task->OutputFile()},
                      threaded_);
  bool runEnd = false;
  bool startNext = false;
  {
    std::lock_guard lock(runMutex_);
    if (task) ++finishedCount_;
    // With a null task (empty list) both sides are 0, so the run end follows at once. After Stop
    // has zeroed tasksLeft_, the run end waits until every task has counted, including the
    // unclaimed ones that Stop ends.
    runEnd = tasksLeft_ < 1 && finishedCount_ >= TasksCount();
    // Only threaded runs start the next task here; inline runs get it from the loop in StartTask.
    startNext = !runEnd && tasksLeft_ >= 1 && threaded_;
  }
  if (runEnd) {
    // Set before the run end goes out: its handler may clear the list at once.
    allTerminated_ = true;
    events_.Terminate({-1, true, false, {}}, threaded_);
  } else if (startNext) {
    StartNextTask();
  }
}

void TFFEncoder::Pause() {
  for (auto& task : tasks_) task->Pause();
}

void TFFEncoder::Resume() {
  for (auto& task : tasks_) task->Resume();
}

void TFFEncoder::Stop(bool wait) {
  {
    std::lock_guard lock(runMutex_);
    // Zeroed before the tasks are stopped, so no task that ends meanwhile starts another.
    tasksLeft_ = 0;
  }
  for (auto& task : tasks_) task->Stop(wait);
  if (wait) events_.AwaitTerminateDeliveries();
}

// The task index is checked here and the input index by the task's probe array.
TAVProbe& TFFEncoder::InputProbe(int task, int input) { return Task(task).InputProbe(input); }

}  // namespace kx
