#pragma once
// What the player tests watch: waits that run the player's events on the
// main thread meanwhile, and a surface of a set size that keeps the last
// picture shown.
#include <chrono>
#include <mutex>

#include "engine/component/main_thread_queue.h"
#include "player/video_surface.h"

namespace kx::test {

// Waits on the main thread, running the player's events, until `done` holds
// or `limit` has passed; answers whether it held.
template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  MainThreadQueue::Instance().WaitDraining([&] { return done() || std::chrono::steady_clock::now() >= until; });
  return done();
}

inline void Pump(std::chrono::milliseconds time) {
  WaitFor([] { return false; }, time);
}

// A surface of a size the test sets, keeping the last picture shown.
class SizedSurface : public TVideoSurface {
 public:
  void ShowPicture(const TBitmap& picture, double displayAspect) override {
    std::lock_guard lock(mutex_);
    last_ = picture;
    aspect_ = displayAspect;
    ++shown_;
  }
  void ClearPicture() override {}
  TSize SurfaceSize() const override {
    std::lock_guard lock(mutex_);
    return size_;
  }
  void Resize(int width, int height) {
    std::lock_guard lock(mutex_);
    size_ = {width, height};
  }
  TBitmap Last(double* aspect = nullptr) const {
    std::lock_guard lock(mutex_);
    if (aspect) *aspect = aspect_;
    return last_;
  }
  int Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  TSize size_;
  TBitmap last_;
  double aspect_ = -1;
  int shown_ = 0;
};

}  // namespace kx::test
