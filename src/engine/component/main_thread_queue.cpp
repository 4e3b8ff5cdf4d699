/*
 * Lets a worker hand a call to the main thread and sleep until it has run there. Call puts a
 * Pending record that lives on its own stack into the shared deque, then wakes the main thread
 * through posted_ and the wake-up hook. Drain takes records off the front one at a time and runs
 * each with the mutex released. It then marks the record done under the mutex and signals that
 * record's own condition variable. The deque, the main-thread id and the hook are all read and
 * written under the single mutex_.
 */
#include "engine/component/main_thread_queue.h"

#include <exception>

namespace kx {
namespace {

// Taken while the program starts, which happens in its main thread.
const std::thread::id g_startThread = std::this_thread::get_id();

}  // namespace

// A posted call lives on the poster's stack until `done` is set.
struct MainThreadQueue::Pending {
  const std::function<void()>* call = nullptr;
  std::exception_ptr error;
  bool done = false;
  std::condition_variable finished;
};

MainThreadQueue::MainThreadQueue() : mainThread_(g_startThread) {}

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue queue;
  return queue;
}

void MainThreadQueue::SetMainThread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  mainThread_ = id;
}

bool MainThreadQueue::IsMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

void MainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

void MainThreadQueue::Call(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  // The record stays on this stack frame, and the wait below keeps that frame alive until Drain
  // has set done, so the deque never points at a destroyed record.
  Pending pending;
  pending.call = &call;
  std::function<void()> wakeUp;
  std::unique_lock lock(mutex_);
  pending_.push_back(&pending);
  // The hook is copied while the lock is held and called after unlocking, so the hook runs without
  // mutex_ held.
  wakeUp = wakeUp_;
  lock.unlock();
  posted_.notify_all();
  if (wakeUp) wakeUp();
  lock.lock();
  pending.finished.wait(lock, [&pending] { return pending.done; });
  if (pending.error) std::rethrow_exception(pending.error);
}

bool MainThreadQueue::Drain() {
  bool ran = false;
  std::unique_lock lock(mutex_);
  while (!pending_.empty()) {
    Pending* pending = pending_.front();
    pending_.pop_front();
    // The lock is released while the call runs, so workers can keep posting; a Call made inside
    // the call runs directly, because it comes from the main thread.
    lock.unlock();
    try {
      (*pending->call)();
    } catch (...) {
      pending->error = std::current_exception();
    }
    ran = true;
    lock.lock();
    // done is set under the mutex, so the poster cannot check the predicate and then miss the
    // wake-up. Once the lock is released on the next pass, the poster may return and destroy the
    // record, which is why it is not touched after this.
    pending->done = true;
    pending->finished.notify_all();
  }
  return ran;
}

void MainThreadQueue::WaitForPost(std::chrono::milliseconds slice) {
  std::unique_lock lock(mutex_);
  posted_.wait_for(lock, slice, [this] { return !pending_.empty(); });
}

}  // namespace kx
