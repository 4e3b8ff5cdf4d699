#include "engine/stages/stage_scheduler.h"

#include <exception>
#include <stdexcept>

namespace kx {

void TStageScheduler::StartEncoder(const TOutputStream& ost, TFrameStage::Work work, size_t capacity,
                                   const TRunControl& control) {
  encoders_.emplace_back(&ost, std::make_unique<TFrameStage>(std::move(work), capacity, control));
}

TFrameStage& TStageScheduler::EncoderOf(const TOutputStream& ost) {
  for (auto& [stream, stage] : encoders_)
    if (stream == &ost) return *stage;
  throw std::logic_error("an encoded stream without its encode stage");
}

void TStageScheduler::FinishAll() {
  for (auto& entry : encoders_) entry.second->End();
  std::exception_ptr failure;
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
  for (auto& entry : encoders_) entry.second->Abort();
}

}  // namespace kx
