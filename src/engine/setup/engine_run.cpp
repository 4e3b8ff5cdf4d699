// TCustomFFmpeg's run and release: the engine lends its tables to one
// TTranscodeRun and takes everything back afterwards.
#include <sys/stat.h>

#include <algorithm>

#include "dvd/title_stream.h"
#include "engine/support/codec_lock.h"
#include "engine/setup/custom_ffmpeg.h"
#include "engine/setup/dvd_input.h"
#include "engine/support/ffmpeg_exception.h"
#include "engine/support/ffmpeg_logger.h"
#include "engine/component/main_thread_queue.h"
#include "engine/stages/transcode_run.h"
#include "engine/text_subtitles/subrip_file.h"

namespace kx {
namespace {

bool HasContent(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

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
    OpenOutputFiles();
    run_->BeginRun();
    run_->StartStages(control);
    const bool finished = run_->Loop(control);
    run_->Finish();
    run_->CloseCodecs();
    return finished;
  } catch (const TParametersRefused& error) {
    EngineLog(AV_LOG_ERROR, error.what());
    throw;
  } catch (const FFmpegException& error) {
    EngineLog(AV_LOG_QUIET, error.what());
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

void TCustomFFmpeg::Release(RunEnd end) {
  if (run_) {
    run_->CloseCodecs();
    run_.reset();
  }
  {
    const auto lock = LockDraining(CodecLock());
    for (auto& file : outputs_)
      for (auto& ost : file->streams) ost->encoder.reset();
  }
  keptFiles_.clear();
  for (auto& file : outputs_) {
    file->ctx.reset();
    if (!file->part.Reserved()) continue;
    // Only a file whose trailer is in plays; one whose run failed before (a
    // full disk, a file-size limit, a read error) or never began goes.
    if (file->complete) {
      const std::vector<std::string> companions =
          file->subRipPart.Reserved() ? std::vector<std::string>{kSubRipExtension} : std::vector<std::string>{};
      keptFiles_.push_back(end == RunEnd::Stopped && file->stoppedNameFor
                               ? file->part.FinishStopped(file->stoppedNameFor, file->nameFor, companions)
                               : file->part.Finish(file->nameFor, companions));
      // Its SubRip file follows it under its final name; one left empty or
      // broken goes (below).
      if (file->subRipPart.Reserved() && file->subRipComplete && HasContent(file->subRipPart.PartName()))
        file->subRipPart.FinishAs(CompanionName(file->part.Name(), kSubRipExtension));
    } else {
      file->part.Discard();
    }
    file->subRipPart.Discard();
  }
  outputs_.clear();
  inputs_.clear();
  joinMode_ = false;
}

}  // namespace kx
