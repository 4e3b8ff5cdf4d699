// TCustomFFmpeg's run and release: the engine lends its tables to one
// TTranscodeRun and takes everything back afterwards.
#include <algorithm>
#include <filesystem>

#include "dvd/title_stream.h"
#include "engine/support/codec_lock.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/setup/dvd_input.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/component/main_thread_queue.h"
#include "engine/stages/transcode_run.h"
#include "engine/support/unicode_names.h"

namespace kx {

bool TCustomFFmpeg::Transcode(TRunControl& control, const TEngineCallbacks& callbacks) {
  if (run_) {
    run_->CloseCodecs();
    run_.reset();
  }
  TRunEnvironment env{inputs_, outputs_, settings_, *generic_, previewFlags_};
  env.join = joinMode_;
  env.totalDurationUs = TotalDurationUs();
  env.progressIntervalUs = progressIntervalUs_;
  env.customHook = customHookEnabled_;
  env.tasksAtOnce = tasksAtOnce_;
  env.hookLibraries = hookLibraries_;
  run_ = std::make_unique<TTranscodeRun>(env, callbacks);
  try {
    if (outputs_.empty()) throw FFmpegException("At least one output file must be specified");
    run_->BeginRun();
    run_->StartStages(control);
    const bool finished = run_->Loop(control);
    run_->Finish();
    run_->CloseCodecs();
    return finished;
  } catch (const FFmpegException& error) {
    av_log(nullptr, AV_LOG_QUIET, "%s\n", error.what());
    throw;
  }
}

int64_t TCustomFFmpeg::TotalDurationUs() const {
  // Joined inputs are played once each.
  const bool endless = !joinMode_ && settings_.recordingTimeUs == INT64_MAX &&
                       std::any_of(inputs_.begin(), inputs_.end(), [](const TInputFile& input) { return input.loop; });
  return endless ? -1 : totalDurationUs_;
}

int64_t TCustomFFmpeg::InputBadSectors() const {
  int64_t sectors = 0;
  for (const TInputFile& input : inputs_)
    if (const TitleStream* stream = DvdInputStream(input.ctx.get())) sectors += stream->BadSectors();
  return sectors;
}

int64_t TCustomFFmpeg::InputDamagedTimestamps() const { return run_ ? run_->DamagedTimestamps() : 0; }

void TCustomFFmpeg::Release() {
  if (run_) {
    run_->CloseCodecs();
    run_.reset();
  }
  {
    const auto lock = LockDraining(CodecLock());
    for (auto& file : outputs_)
      for (auto& ost : file->streams) ost->encoder.reset();
  }
  for (auto& file : outputs_) {
    const bool writesFile = !(file->ctx->oformat->flags & AVFMT_NOFILE);
    const std::string path = FromLibraryName(file->name);
    file->ctx.reset();
    // An empty file, or one whose run failed before its trailer was written
    // (a full disk, a file-size limit, a read error), would not play: it goes.
    const bool unfinished = file->headerWritten && !file->complete;
    std::error_code error;
    if (writesFile && std::filesystem::is_regular_file(path, error) &&
        (unfinished || std::filesystem::file_size(path, error) == 0))
      std::filesystem::remove(path, error);
    // Its SubRip file goes with it, and so does one left empty or broken.
    if (!file->subRipPath.empty() && std::filesystem::is_regular_file(file->subRipPath, error) &&
        (unfinished || !file->subRipComplete || std::filesystem::file_size(file->subRipPath, error) == 0))
      std::filesystem::remove(file->subRipPath, error);
  }
  outputs_.clear();
  inputs_.clear();
  joinMode_ = false;
}

}  // namespace kx
