#include "player/frame_skip.h"

#include <algorithm>

namespace kx {

namespace {
constexpr double kStep = 0.05;
}  // namespace

void TFrameSkip::Late() {
  std::lock_guard lock(mutex_);
  factor_ *= 1 + kStep;
}

void TFrameSkip::Ahead() {
  std::lock_guard lock(mutex_);
  factor_ = std::max(1 - kStep, factor_ * (1 - kStep));
}

bool TFrameSkip::Deliver() {
  std::lock_guard lock(mutex_);
  counter_ += 1;
  if (counter_ < factor_) return false;
  counter_ -= std::max(factor_, 1.0);
  return true;
}

void TFrameSkip::Reset() {
  std::lock_guard lock(mutex_);
  factor_ = 1;
  counter_ = 0;
}

}  // namespace kx
