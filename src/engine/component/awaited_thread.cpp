/*
 * Runs a body on its own thread and flags its return, so Await can drain main-thread calls until
 * then and join.
 */
#include "engine/component/awaited_thread.h"

#include "engine/component/main_thread_queue.h"

namespace kx {

TAwaitedThread::TAwaitedThread(std::function<void()> body)
    : thread_([this, body = std::move(body)] {
        body();
        // Release pairs with the acquire in Ended, making the body's writes visible.
        ended_.store(true, std::memory_order_release);
      }) {}

TAwaitedThread::~TAwaitedThread() { Await(); }

void TAwaitedThread::Await() {
  MainThreadQueue::Instance().WaitDraining([this] { return Ended(); });
  if (thread_.joinable()) thread_.join();
}

}  // namespace kx
