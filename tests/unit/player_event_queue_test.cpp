// The player's event queue as a slow event thread sees it: every state
// change in order, only the latest of a run of positions.
#include <gtest/gtest.h>

#include <vector>

#include "player/player_event_queue.h"

namespace kx {
namespace {

using Kind = TPlayerEventKind;

TEST(PlayerEventQueue, KeepsEveryStateAndMergesOnlyPositions) {
  TPlayerEventQueue queue;
  // A stop and the next open's start, posted before the event thread woke.
  queue.Post({Kind::Position, 100, TPlayState::psPlay});
  queue.Post({Kind::Position, 200, TPlayState::psPlay});
  queue.Post({Kind::State, 0, TPlayState::psStop});
  queue.Post({Kind::State, 0, TPlayState::psPlay});
  for (int i = 0; i < 20; ++i) queue.Post({Kind::Position, 300 + i, TPlayState::psPlay});
  queue.Post({Kind::Quit, 0, TPlayState::psStop});

  std::vector<TPlayerEvent> taken;
  for (int i = 0; i < 5; ++i) taken.push_back(queue.Take());
  EXPECT_EQ(taken[0].kind, Kind::Position);
  EXPECT_EQ(taken[0].position, 200);
  EXPECT_EQ(taken[1].kind, Kind::State);
  EXPECT_EQ(taken[1].state, TPlayState::psStop);
  EXPECT_EQ(taken[2].kind, Kind::State);
  EXPECT_EQ(taken[2].state, TPlayState::psPlay);
  EXPECT_EQ(taken[3].kind, Kind::Position);
  EXPECT_EQ(taken[3].position, 319);
  EXPECT_EQ(taken[4].kind, Kind::Quit);
}

}  // namespace
}  // namespace kx
