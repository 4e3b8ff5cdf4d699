/*
 * Runs one task. Start either ends the task at once (already ended, or missing an input or output)
 * or hands Run to a worker or the caller's thread. Run reopens the inputs, transcodes under
 * control_, releases the media, records the results with MarkEnded under stateMutex_, and then
 * ReportEnd calls onEnd_. Stop asks a running task to stop through control_; a task that never ran
 * is marked ended and reports from reporter_. The accessors read the recorded state under
 * stateMutex_ from any thread, and every end is reported only after that lock is released.
 */
#include "engine/component/ffmpeg_task.h"

#include <exception>

#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"

namespace kx {
namespace {

// Rethrowing recovers what() for a std::exception; any other thrown value becomes "Unknown error".
std::string TextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

TFFmpeg::~TFFmpeg() {
  {
    std::lock_guard lock(stateMutex_);
    if (running_) control_.RequestStop();
  }
  // The threads are dropped before the media is released, so no run still uses the files when they
  // are closed.
  worker_.reset();
  reporter_.reset();
  ReleaseMedia();
}

std::string TFFmpeg::ReleaseMedia(RunEnd end) {
  // A probe must not outlive the input it describes: it keeps a copy.
  KeepProbeDescriptions();
  // A failing Release becomes returned text instead of an exception, so Run and the reporter still
  // report the end. An empty result means success.
  try {
    Release(end);
    return {};
  } catch (...) {
    const std::string text = TextOf(std::current_exception());
    EngineLog(AV_LOG_QUIET, text);
    return text;
  }
}

void TFFmpeg::SetCallbacks(TEngineCallbacks callbacks, TEndCallback onEnd) {
  callbacks_ = std::move(callbacks);
  // Whatever the caller passed as previewWindow is replaced by this task's own previewer.
  callbacks_.previewWindow = [this](const TBitmap& picture, std::int64_t ptsUs, int frameNumber) {
    return ShowPreview(picture, ptsUs, frameNumber);
  };
  onEnd_ = std::move(onEnd);
}

TAVProbe& TFFmpeg::InputProbe(int input) {
  // at() raises for an input of kMaxInputFiles or more; the probe is created on first use.
  std::unique_ptr<TAVProbe>& probe = probes_.at(input);
  if (!probe) probe = std::make_unique<TAVProbe>();
  return *probe;
}

void TFFmpeg::KeepProbeDescriptions() {
  for (auto& probe : probes_)
    if (probe) probe->KeepDescription();
}

void TFFmpeg::CloseInputs() {
  KeepProbeDescriptions();
  TCustomFFmpeg::CloseInputs();
}

void TFFmpeg::ApplyPreviewFlags(int flags) {
  SetPreviewFlags(flags);
  // With the window bit set there is nothing to close. Otherwise the previewer is destroyed under
  // previewerMutex_, so it cannot disappear while ShowPreview is using it.
  if (flags & kPreviewWindowFlag) return;
  auto lock = LockDraining(previewerMutex_);
  previewer_.reset();
}

bool TFFmpeg::ShowPreview(const TBitmap& picture, std::int64_t ptsUs, int frameNumber) {
  std::lock_guard lock(previewerMutex_);
  // The window is created with the first picture and again after ApplyPreviewFlags has closed it;
  // Show's false means the user closed it.
  if (!previewer_) previewer_ = std::make_unique<TPreviewer>();
  return previewer_->Show(picture, ptsUs, frameNumber);
}

void TFFmpeg::Start(bool threaded, TThreadPriority priority) {
  std::unique_lock lock(stateMutex_);
  if (running_) return;
  if (ended_) {
    // Stopped before it ever ran, its files released: it cannot run, yet the
    // run awaits an end from each of its tasks.
    lock.unlock();
    ReportEnd();
    return;
  }
  // The outputs are checked first, so a task lacking both reports the output error.
  const char* missing = OutputCount() == 0   ? "At least one output file must be specified"
                        : Inputs().empty() ? "At least one input file must be specified"
                                           : nullptr;
  if (missing) {
    MarkEnded(false, missing);
    lock.unlock();
    EngineLog(AV_LOG_QUIET, missing);
    ReleaseMedia();
    ReportEnd();
    return;
  }
  running_ = true;
  finished_ = false;
  control_.Reset();
  // Only a worker can wait at a check point; an inline run ignores an earlier Pause.
  if (threaded && pauseRequested_) control_.Pause();
  if (threaded) {
    worker_ = std::make_unique<TAwaitedThread>([this, priority] {
      ApplyThreadPriority(priority);
      Run();
    });
  } else {
    // Unlocked before the inline Run, which takes stateMutex_ itself when it records the end.
    lock.unlock();
    Run();
  }
}

void TFFmpeg::Run() {
  bool finished = false;
  std::string error;
  try {
    ReopenInputs();
    finished = Transcode(control_, callbacks_);  // logs its own errors
  } catch (...) {
    error = TextOf(std::current_exception());
  }
  // These counts are read before ReleaseMedia closes the inputs.
  const int64_t badSectors = InputBadSectors();
  const int64_t damagedTimestamps = InputDamagedTimestamps();
  // Files are closed and empty outputs deleted whatever ended the run.
  const std::string releaseError =
      ReleaseMedia(!finished && control_.StopRequested() ? RunEnd::Stopped : RunEnd::Converted);
  // An error from the transcode is kept ahead of one from the release.
  if (error.empty()) error = releaseError;
  {
    std::lock_guard lock(stateMutex_);
    badSectors_ = badSectors;
    damagedTimestamps_ = damagedTimestamps;
    if (!KeptFiles().empty()) outputFile_ = KeptFiles().front();
    MarkEnded(finished && error.empty(), std::move(error));
  }
  ReportEnd();
}

void TFFmpeg::MarkEnded(bool finished, std::string error) {
  running_ = false;
  ended_ = true;
  finished_ = finished;
  error_ = std::move(error);
}

void TFFmpeg::ReportEnd() {
  if (onEnd_) onEnd_(*this);
}

void TFFmpeg::Stop(bool wait) {
  TAwaitedThread* awaited = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    if (running_) {
      control_.RequestStop();
      awaited = worker_.get();
    } else if (!ended_) {
      MarkEnded(false, {});
      // It will never run: its files are closed (empty ones deleted) at once.
      reporter_ = std::make_unique<TAwaitedThread>([this] {
        ReleaseMedia();
        ReportEnd();
      });
      awaited = reporter_.get();
    } else {
      // Whichever thread reported the end is awaited: the reporter for a task stopped before it
      // ran, otherwise the worker (none for an inline run).
      awaited = reporter_ ? reporter_.get() : worker_.get();
    }
  }
  // Awaited outside stateMutex_, because the awaited thread takes that lock before it reports.
  if (wait && awaited) awaited->Await();
}

void TFFmpeg::Pause() {
  std::lock_guard lock(stateMutex_);
  pauseRequested_ = true;
  // The pause reaches control_ only for a running worker; otherwise pauseRequested_ applies when
  // Start runs.
  if (running_ && worker_) control_.Pause();
}

void TFFmpeg::Resume() {
  std::lock_guard lock(stateMutex_);
  pauseRequested_ = false;
  control_.Resume();
}

// The accessors lock stateMutex_ because Run writes these fields from the worker.
bool TFFmpeg::Ended() const {
  std::lock_guard lock(stateMutex_);
  return ended_;
}

bool TFFmpeg::Finished() const {
  std::lock_guard lock(stateMutex_);
  return finished_;
}

bool TFFmpeg::Failed() const {
  std::lock_guard lock(stateMutex_);
  return !error_.empty();
}

std::string TFFmpeg::ErrorMessage() const {
  std::lock_guard lock(stateMutex_);
  return error_;
}

int64_t TFFmpeg::BadSectors() const {
  std::lock_guard lock(stateMutex_);
  return badSectors_;
}

int64_t TFFmpeg::DamagedTimestamps() const {
  std::lock_guard lock(stateMutex_);
  return damagedTimestamps_;
}

std::string TFFmpeg::OutputFile() const {
  std::lock_guard lock(stateMutex_);
  return outputFile_;
}

}  // namespace kx
