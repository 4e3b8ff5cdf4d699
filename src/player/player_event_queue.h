#pragma once
// Position and state reports on their way from the player's threads to the
// event thread. A slow consumer sees only the latest of a run of positions;
// state changes and the quit request are never merged or dropped, so the
// owner sees every stop and start in order. Reporting never blocks a player
// thread for longer than the queue's lock.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "player/player_types.h"

namespace kx {

enum class TPlayerEventKind { Position = 1, State = 2, Quit = 3 };

struct TPlayerEvent {
  TPlayerEventKind kind = TPlayerEventKind::Quit;
  std::int64_t position = 0;
  TPlayState state = TPlayState::psStop;
};

class TPlayerEventQueue {
 public:
  // Any thread. A position replaces a position that is the newest entry, so
  // the queue holds at most one more position than it holds other entries.
  void Post(const TPlayerEvent& event);
  // Blocks until an entry is there.
  TPlayerEvent Take();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<TPlayerEvent> entries_;
};

}  // namespace kx
