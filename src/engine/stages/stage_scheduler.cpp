/*
 * Keeps the worker stages of a run: one picture stage and one encode stage per encoded output
 * stream, found by the stream's address. Producers look stages up through EncoderOf and Pictures.
 * FinishAll closes them in feed order and reports the first failure. AbortAll stops them all
 * without raising.
 */
#include "engine/stages/stage_scheduler.h"

#include <exception>
#include <stdexcept>

namespace kx {

// Keyed by address, so the output stream must outlive its entry.
void TStageScheduler::StartEncoder(const TOutputStream& ost, TFrameStage::FrameWork work, size_t capacity,
                                   const TRunControl& control) {
  encoders_.emplace_back(&ost, std::make_unique<TFrameStage>(std::move(work), capacity, control));
}

TFrameStage& TStageScheduler::EncoderOf(const TOutputStream& ost) {
  for (auto& [stream, stage] : encoders_)
    if (stream == &ost) return *stage;
  // Asking for a stream that was never started is a logic error.
  throw std::logic_error("an encoded stream without its encode stage");
}

void TStageScheduler::StartPictures(TPictureStage::Work work, size_t capacity, const TRunControl& control) {
  // Starting again replaces any picture stage that is already there.
  pictures_ = std::make_unique<TPictureStage>(std::move(work), capacity, control);
}

TPictureStage& TStageScheduler::Pictures() {
  if (!pictures_) throw std::logic_error("a decoded picture without the picture stage");
  return *pictures_;
}

void TStageScheduler::DrainPictures() {
  if (pictures_) pictures_->Drain();
}

// Every stage is finished even after a failure; only the first failure is raised.
void TStageScheduler::FinishAll() {
  std::exception_ptr failure;
  // The picture stage feeds the video encoders: it ends first.
  if (pictures_) {
    try {
      pictures_->Finish();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // All encoders get their end first, so they drain together rather than one after another.
  for (auto& entry : encoders_) entry.second->End();
  for (auto& entry : encoders_) {
    try {
      entry.second->Finish();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TStageScheduler::AbortAll() {
  if (pictures_) pictures_->Abort();
  for (auto& entry : encoders_) entry.second->Abort();
}

}  // namespace kx
