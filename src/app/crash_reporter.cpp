#include "app/crash_reporter.h"

namespace fernwick::app {
namespace {

class InactiveCrashReporter final : public CrashReporter {
 public:
  bool active() const override { return false; }
  void set_tag(std::string_view, std::string_view) override {}
  void add_breadcrumb(std::string_view, std::string_view) override {}
  void capture_message(std::string_view) override {}
};

}  // namespace

std::string_view release_name() { return "Fernwick@2.0.7"; }

std::string_view channel_tag(bool beta) { return beta ? "beta" : "stable"; }

std::unique_ptr<CrashReporter> start_crash_reporter(const CrashReportSettings&) {
  return std::make_unique<InactiveCrashReporter>();
}

void tag_crash_reports_with_channel(CrashReporter& reporter, bool (*is_beta)()) {
  if (!reporter.active()) return;
  reporter.set_tag("channel", channel_tag(is_beta()));
}

void forward_log_record(CrashReporter& reporter, std::string_view level, std::string_view text) {
  if (!reporter.active()) return;
  if (level == "error") {
    reporter.capture_message(text);
  } else if (level == "warn" || level == "info") {
    reporter.add_breadcrumb(level, text);
  }
}

}  // namespace fernwick::app
