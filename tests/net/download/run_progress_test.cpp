#include "net/download/run_progress.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernwick::net::download {
namespace {

using namespace std::chrono_literals;

// What the transfers and the checks report before their phase can be shown waits for it, and
// shows at its start: the phase's event first, from 0 with its whole total, then the amount so
// far (less the rewinds of broken attempts) and the item under way.
TEST(RunProgress, WhatComesBeforeItsPhaseShowsWhenThePhaseStartsWithItsWholeTotal) {
  std::vector<std::string> sent;
  ProgressReporter::Clock::time_point now{};
  // A second between calls: no event is throttled, so every one the reporter is asked for shows.
  auto reporter = std::make_shared<ProgressReporter>(
      [&](std::string payload) {
        sent.push_back(std::move(payload));
        return true;
      },
      [&] { return now += 1s; });
  RunProgress progress(reporter);

  progress.checked(2);
  progress.queued(10);
  progress.set_current_item("https://x/first.jar");
  progress.advance_progress(6);
  progress.rewind_progress(4);   // a broken attempt
  progress.add_to_max_value(5);  // a file of unknown size announced its length
  EXPECT_TRUE(sent.empty());

  progress.list_complete(5);
  progress.checked(3);
  progress.queued(7);
  progress.advance_progress(1);  // still waiting for "downloading"
  progress.checks_done();
  progress.set_current_item("https://x/second.jar");
  progress.advance_progress(19);
  progress.finish();

  const std::vector<std::string> expected = {
      R"({"max_value":5,"current_value":0,"phase":"verifying","current_item":null})",
      R"({"max_value":5,"current_value":2,"phase":"verifying","current_item":null})",
      R"({"max_value":5,"current_value":5,"phase":"verifying","current_item":null})",
      R"({"max_value":22,"current_value":0,"phase":"downloading","current_item":null})",
      R"({"max_value":22,"current_value":3,"phase":"downloading","current_item":null})",
      R"({"max_value":22,"current_value":3,"phase":"downloading","current_item":"https://x/first.jar"})",
      R"({"max_value":22,"current_value":3,"phase":"downloading","current_item":"https://x/second.jar"})",
      R"({"max_value":22,"current_value":22,"phase":"downloading","current_item":"https://x/second.jar"})",
      "null"};
  EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace fernwick::net::download
