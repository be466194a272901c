/*
 * Decides at start whether crash reports are sent, and builds them from logged errors, recent
 * breadcrumbs and tags. start_crash_reporter returns either a client that does nothing or one that
 * sends. The sending client keeps tags and breadcrumbs under one mutex, builds each envelope on
 * the calling thread and leaves the network to its EnvelopeSender. Fatal signals take a second
 * path: the preamble is installed ahead of time, the signal leaves a file, and the next start
 * posts it.
 */
#include "telemetry/crash/crash_reporter.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "core/log.h"
#include "platform/fatal_signal_report.h"
#include "platform/file_read.h"
#include "platform/stack_trace.h"
#include "telemetry/crash/crash_endpoint.h"
#include "telemetry/crash/crash_event.h"
#include "telemetry/crash/crash_log.h"
#include "telemetry/crash/envelope_sender.h"
#include "telemetry/crash/fatal_report.h"

namespace fernwick::telemetry::crash {
namespace {

class InactiveCrashReporter final : public CrashReporter {
 public:
  bool active() const override { return false; }
  void set_tag(std::string_view, std::string_view) override {}
  void add_breadcrumb(std::string_view, std::string_view, std::string_view) override {}
  void capture_message(std::string_view, std::string_view) override {}
};

class SendingCrashReporter final : public CrashReporter {
 public:
  SendingCrashReporter(CrashReportSettings settings, CrashEndpoint endpoint)
      : settings_(std::move(settings)),
        endpoint_text_(endpoint.text),
        sender_(std::move(endpoint), settings_.client, settings_.still_allowed,
                settings_.shutdown_budget) {
    // The first stack walk loads what it needs; later ones, inside a log call, then need nothing.
    platform::stack_return_addresses(0, 1);
    // An empty reports_dir turns the whole fatal-signal path off; set_tag and the destructor make
    // the same test.
    if (!settings_.reports_dir.empty()) {
      send_last_fatal_report();
      arm_fatal_report();
    }
  }

  ~SendingCrashReporter() override {
    if (!settings_.reports_dir.empty()) platform::remove_fatal_signal_report();
  }

  bool active() const override { return true; }

  void set_tag(std::string_view key, std::string_view value) override {
    {
      std::lock_guard lock(mutex_);
      tags_[std::string(key)] = std::string(value);
    }
    // The preamble is fixed text built when arming, so a changed tag needs a new one. The lock is
    // released first because arm_fatal_report takes the same mutex and would otherwise deadlock.
    if (!settings_.reports_dir.empty()) arm_fatal_report();
  }

  void add_breadcrumb(std::string_view level, std::string_view category,
                      std::string_view message) override {
    // Kept raw; scrubbed only when a report takes them along.
    std::lock_guard lock(mutex_);
    // Cutting the text bounds what the queue can hold. The oldest entry goes first: with a limit
    // of 100, the 101st push drops the first crumb, and with a limit of 0 none is kept.
    breadcrumbs_.push_back({unix_now(), std::string(level), std::string(category),
                            std::string(message.substr(0, kMaxReportText))});
    while (breadcrumbs_.size() > settings_.max_breadcrumbs) breadcrumbs_.pop_front();
  }

  // Runs on the thread that logged the error, so the stack walk sees that thread's frames. Only
  // the finished envelope text crosses to the sender, and when its queue is full the report is
  // dropped.
  void capture_message(std::string_view category, std::string_view message) override {
    CrashEvent event;
    event.event_id = new_event_id();
    event.timestamp = unix_now();
    event.level = "error";
    event.logger = std::string(category);
    event.message = EventMessage{scrub_personal_data(message, settings_.personal)};
    event.release = settings_.release;
    event.environment = settings_.environment;
    // Where the error was logged (the log integration's own frames on top), for symbolication
    // against the program image.
    event.threads =
        ThreadList{{ThreadInfo{.stacktrace = stacktrace_of(platform::stack_return_addresses(0))}}};
    event.debug_meta = DebugMeta{{program_debug_image()}};
    {
      // Crumbs are copied and not cleared, so consecutive reports can carry the same ones. The
      // stored crumb stays raw; only the copy is scrubbed.
      std::lock_guard lock(mutex_);
      event.tags = tags_;
      for (const Breadcrumb& crumb : breadcrumbs_) {
        Breadcrumb scrubbed = crumb;
        scrubbed.message = scrub_personal_data(crumb.message, settings_.personal);
        event.breadcrumbs.values.push_back(std::move(scrubbed));
      }
    }
    sender_.post(envelope_text(event, endpoint_text_));
  }

 private:
  DebugImage program_debug_image() const {
    // The address is written as prefixed hex, 4096 as "0x1000", the same form
    // fatal_report_preamble uses.
    return elf_image(fmt::format("{:#x}", image_.load_address), image_.build_id);
  }

  std::filesystem::path fatal_report_path() const {
    return settings_.reports_dir / kFatalReportName;
  }

  // The report of the last run's fatal signal goes out from the sending thread; it stays for
  // the next start only when the service could not be reached.
  void send_last_fatal_report() {
    // The task uses this object's members from the sending thread. That holds because sender_ is
    // destroyed first and joins its thread.
    sender_.run_later([this, path = fatal_report_path()] {
      std::error_code missing;
      if (!std::filesystem::exists(path, missing)) return;
      const auto text = platform::read_file_bytes(path);
      if (!text) return;
      const auto event = read_fatal_report(*text);
      // Without a readable signal line the file can never become an event, so it is removed
      // instead of being tried again at each start. A file that could not be read at all stays.
      if (!event) {
        std::filesystem::remove(path, missing);
        return;
      }
      sender_.post(envelope_text(*event, endpoint_text_), [path](SendOutcome outcome) {
        // kFailed also covers a 429 or 5xx answer and a send cut off at shutdown, so the file
        // stays for another try. Accepted, rejected and skipped reports are deleted. If the queue
        // was full this callback never runs and the file stays too.
        if (outcome == SendOutcome::kFailed) return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
      });
    });
  }

  void arm_fatal_report() {
    std::string channel;
    {
      std::lock_guard lock(mutex_);
      if (auto found = tags_.find("channel"); found != tags_.end()) channel = found->second;
    }
    try {
      std::filesystem::create_directories(settings_.reports_dir);
      platform::install_fatal_signal_report(
          fatal_report_path(),
          fatal_report_preamble(settings_.release, settings_.environment, channel, image_));
    } catch (const std::exception& failure) {
      // This warning can come back through the log sink as a breadcrumb, which locks mutex_, so
      // the lock must not be held here.
      crash_log().warn("Fatal signals will not be reported: {}", failure.what());
    }
  }

  // Members initialise in the order declared here: settings_ is filled before sender_ reads from
  // it, and endpoint_text_ is copied before the endpoint is moved into sender_.
  CrashReportSettings settings_;
  std::string endpoint_text_;
  const platform::ProgramImage image_ = platform::program_image();
  std::mutex mutex_;
  std::map<std::string, std::string> tags_;
  std::deque<Breadcrumb> breadcrumbs_;
  // Last: destroyed first, so no send still runs when the rest goes.
  EnvelopeSender sender_;
};

}  // namespace

std::string_view release_name() { return "Fernwick@2.0.7"; }

std::string_view channel_tag(bool beta) { return beta ? "beta" : "stable"; }

std::string default_environment() {
  const char* chosen = std::getenv("SENTRY_ENVIRONMENT");
  // A variable that is set but empty counts as unset.
  return chosen != nullptr && *chosen != '\0' ? chosen : "production";
}

std::unique_ptr<CrashReporter> start_crash_reporter(CrashReportSettings settings) {
  const bool wanted = !settings.endpoint.empty() && settings.telemetry_enabled;
  // An unwanted client gets the error state with an empty reason, so the one test for a missing
  // endpoint below covers it as well. Only an endpoint that was wanted and failed to parse is
  // warned about.
  auto endpoint = wanted ? parse_crash_endpoint(settings.endpoint)
                         : std::expected<CrashEndpoint, std::string>(std::unexpected(""));
  if (wanted && !endpoint) {
    crash_log().warn("Crash reports are off: the configured endpoint cannot be used ({})",
                     endpoint.error());
  }
  if (!endpoint) {
    // A report a crashed run left is not sent once the user has switched reports off.
    if (!settings.reports_dir.empty()) {
      std::error_code ignored;
      std::filesystem::remove(settings.reports_dir / kFatalReportName, ignored);
    }
    return std::make_unique<InactiveCrashReporter>();
  }
  return std::make_unique<SendingCrashReporter>(std::move(settings), std::move(*endpoint));
}

void tag_crash_reports_with_channel(CrashReporter& reporter, bool (*is_beta)()) {
  if (!reporter.active()) return;
  reporter.set_tag("channel", channel_tag(is_beta()));
}

void forward_log_record(CrashReporter& reporter, std::string_view level, std::string_view category,
                        std::string_view text) {
  if (!reporter.active()) return;
  // The log sink passes "warn" while breadcrumbs are stored as "warning", so both spellings are
  // accepted and end as one.
  if (level == "error") {
    reporter.capture_message(category, text);
  } else if (level == "warn" || level == "warning") {
    reporter.add_breadcrumb("warning", category, text);
  } else if (level == "info") {
    reporter.add_breadcrumb("info", category, text);
  }
}

}  // namespace fernwick::telemetry::crash
