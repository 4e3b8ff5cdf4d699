/*
 * Passes player events from any thread to one consumer under a single mutex: Post appends, or
 * overwrites a trailing position with a newer one, and wakes one waiter; Take blocks and returns
 * entries oldest first.
 */
#include "player/player_event_queue.h"

namespace kx {

void TPlayerEventQueue::Post(const TPlayerEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (event.kind == TPlayerEventKind::Position && !entries_.empty() &&
        entries_.back().kind == TPlayerEventKind::Position)
      entries_.back() = event;
    else
      entries_.push_back(event);
  }
  available_.notify_one();
}

TPlayerEvent TPlayerEventQueue::Take() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !entries_.empty(); });
  TPlayerEvent event = entries_.front();
  entries_.pop_front();
  return event;
}

}  // namespace kx
