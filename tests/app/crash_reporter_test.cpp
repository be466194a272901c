/*
 * Checks how crash reporting is set up and fed: settings go into start_crash_reporter, and the
 * channel tag and log records then reach the CrashReporter it is given. RecordingReporter turns
 * each call into one line of text, so the tests compare content and order together. A counter
 * shared through counted() shows whether the channel was looked up at all.
 */
#include "app/crash_reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::app {
namespace {

// A client that counts as active and records what it was given.
class RecordingReporter final : public CrashReporter {
 public:
  bool active() const override { return true; }
  void set_tag(std::string_view key, std::string_view value) override {
    calls.push_back("tag " + std::string(key) + "=" + std::string(value));
  }
  void add_breadcrumb(std::string_view level, std::string_view text) override {
    calls.push_back("crumb " + std::string(level) + " " + std::string(text));
  }
  void capture_message(std::string_view text) override {
    calls.push_back("report " + std::string(text));
  }
  std::vector<std::string> calls;
};

bool beta() { return true; }
bool stable() { return false; }
// Never reset, so the zero expected below also needs that no other test calls counted().
int channel_reads = 0;
bool counted() {
  ++channel_reads;
  return false;
}

TEST(CrashReporter, ReleaseAndChannelTag) {
  EXPECT_EQ(release_name(), "Fernwick@2.0.7");
  EXPECT_EQ(CrashReportSettings{}.release, "Fernwick@2.0.7");
  RecordingReporter reporter;
  tag_crash_reports_with_channel(reporter, &beta);
  tag_crash_reports_with_channel(reporter, &stable);
  EXPECT_EQ(reporter.calls, (std::vector<std::string>{"tag channel=beta", "tag channel=stable"}));
}

TEST(CrashReporter, InactiveWithoutEndpointOrConsentAndSendsNoPersonalData) {
  CrashReportSettings settings;
  EXPECT_FALSE(settings.send_default_pii);
  EXPECT_EQ(settings.max_breadcrumbs, 100u);
  // Two endpoints times two consents give four starts; each must return a non-null reporter, as it
  // is dereferenced unchecked.
  for (const auto& endpoint : {std::string(), std::string("https://key@reports.example/1")}) {
    for (const bool consent : {true, false}) {
      settings.endpoint = endpoint;
      settings.telemetry_enabled = consent;
      const auto reporter = start_crash_reporter(settings);
      EXPECT_FALSE(reporter->active());
      tag_crash_reports_with_channel(*reporter, &counted);
    }
  }
  EXPECT_EQ(channel_reads, 0);
}

TEST(CrashReporter, LogLevelsMapToReportsAndBreadcrumbs) {
  RecordingReporter reporter;
  // The level doubles as the text, so "warn" becomes "crumb warn warn"; debug and trace must leave
  // no entry.
  for (const auto* level : {"error", "warn", "info", "debug", "trace"}) {
    forward_log_record(reporter, level, level);
  }
  EXPECT_EQ(reporter.calls,
            (std::vector<std::string>{"report error", "crumb warn warn", "crumb info info"}));
}

}  // namespace
}  // namespace fernwick::app
