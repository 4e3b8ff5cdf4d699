/*
 * Runs posted calls on threads of their own, strictly in ticket order. Post gives each call the
 * next ticket and starts a thread that waits on turn_ until served_ equals that ticket. The thread
 * then runs the call outside the mutex, advances served_ and wakes the other threads. Each Post
 * removes ended threads from the front of the list, and AwaitAll and the destructor join whatever
 * remains.
 */
#include "engine/component/ordered_deliveries.h"

namespace kx {

TOrderedDeliveries::~TOrderedDeliveries() { AwaitAll(); }

std::deque<TOrderedDeliveries::Delivery> TOrderedDeliveries::TakeEnded() {
  std::deque<Delivery> served;
  // Only a leading run of ended threads is taken, so an ended thread queued behind a running one
  // stays until that one ends too.
  while (!deliveries_.empty() && deliveries_.front().thread->Ended()) {
    served.push_back(std::move(deliveries_.front()));
    deliveries_.pop_front();
  }
  return served;
}

void TOrderedDeliveries::Post(std::function<void()> call) {
  std::deque<Delivery> served;
  {
    std::lock_guard lock(mutex_);
    served = TakeEnded();
    const std::uint64_t ticket = posted_++;
    deliveries_.push_back({ticket, std::make_unique<TAwaitedThread>([this, ticket, call = std::move(call)] {
                             std::unique_lock turnLock(mutex_);
                             // Each thread sleeps until every earlier ticket has been served; for
                             // example, ticket 2 runs once tickets 0 and 1 have raised served_ to
                             // 2.
                             turn_.wait(turnLock, [&] { return served_ == ticket; });
                             turnLock.unlock();
                             call();
                             turnLock.lock();
                             ++served_;
                             turn_.notify_all();
                           })});
  }
  served.clear();  // ended threads: joining does not wait
}

void TOrderedDeliveries::AwaitAll() {
  std::deque<Delivery> pending;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and awaited without it, since the running calls need
    // mutex_ to advance served_.
    pending.swap(deliveries_);
  }
  for (Delivery& delivery : pending) delivery.thread->Await();
}

}  // namespace kx
