/*
 * Checks the table of running games and the events it sends. Plain records are stored and
 * announced by installation id, while reports made for a launch also carry the number begin_launch
 * gave out, which decides whether they still count.
 */
#include "game/launch/game_states.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/event_recorder.h"

namespace fernwick::game::launch {
namespace {

TEST(GameStatesTest, RecordsAnnouncesAndForgetsIdle) {
  test::EventRecorder events;
  GameStates states(events);
  states.record("a", GameState::kDownloading);
  states.record("b", GameState::kRunning);
  states.record("a", GameState::kIdle);
  // Idle is announced even for an id that has no entry to remove.
  states.record("never", GameState::kIdle);
  // Idle erases an entry instead of being stored, so "a" is gone and only "b" is left.
  EXPECT_EQ(states.snapshot(), (std::map<std::string, std::string>{{"b", "Running"}}));
  std::vector<std::string> sent;
  for (const auto& event : events.events()) sent.push_back(event.name + " " + event.payload);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"(game_manager:state ["a","Downloading"])",
                      R"(game_manager:state ["b","Running"])",
                      R"(game_manager:state ["a","Idle"])",
                      R"(game_manager:state ["never","Idle"])",
                  }));
}

TEST(GameStatesTest, ALaunchIsBusyUntilItEndsAndItsLateReportsAreIgnored) {
  GameStates states;
  const auto first = states.begin_launch("a");
  // Zero means a refused start, so an accepted launch must get another number.
  ASSERT_NE(first, 0u);
  EXPECT_EQ(states.begin_launch("a"), 0u);  // a second start is refused while the first runs
  states.record_for_launch("a", first, GameState::kIdle);
  EXPECT_TRUE(states.is_busy("a"));  // loaded, but the launch task has not ended
  states.end_launch("a", first);
  EXPECT_FALSE(states.is_busy("a"));

  const auto second = states.begin_launch("a");
  ASSERT_NE(second, 0u);
  states.record_for_launch("a", second, GameState::kRunning);
  // The first launch's loaded time-out fires late: the second launch keeps its state.
  states.record_for_launch("a", first, GameState::kIdle);
  // Ending with the first launch's number must not free the id, because the second launch now
  // holds it.
  states.end_launch("a", first);
  EXPECT_EQ(states.snapshot().at("a"), "Running");
  EXPECT_TRUE(states.is_busy("a"));
}

}  // namespace
}  // namespace fernwick::game::launch
