#pragma once
// A first-in first-out queue between two threads with a fixed capacity: the
// producer waits while it is full, so nothing is ever dropped and a fast
// producer cannot run away with memory. Closing wakes both sides for good.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace kx {

template <typename T>
class TBoundedQueue {
 public:
  explicit TBoundedQueue(size_t capacity) : capacity_(capacity) {}

  // Producer: blocks while the queue is full. False once it is closed (the
  // item is dropped then).
  bool Push(T item) {
    return PushUnless(std::move(item), [] { return false; }, std::chrono::hours(1)) == TPush::Pushed;
  }

  enum class TPush { Pushed, Closed, GaveUp };
  // Producer: as Push, but while the queue is full it asks `giveUp` every
  // `poll` and returns GaveUp (dropping the item) once it answers true.
  template <typename GiveUp>
  TPush PushUnless(T item, GiveUp giveUp, std::chrono::milliseconds poll) {
    std::unique_lock lock(mutex_);
    while (!closed_ && items_.size() >= capacity_)
      if (!notFull_.wait_for(lock, poll, [this] { return closed_ || items_.size() < capacity_; }) && giveUp())
        return TPush::GaveUp;
    if (closed_) return TPush::Closed;
    items_.push_back(std::move(item));
    lock.unlock();
    notEmpty_.notify_one();
    return TPush::Pushed;
  }

  // Consumer: blocks until an item comes. False once the queue is closed.
  bool Pop(T& item) {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (closed_) return false;
    item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    notFull_.notify_one();
    return true;
  }

  // Any thread: every later Push and Pop fails, waiting ones at once.
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace kx
