#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::telemetry::crash {

/// One breadcrumb: a warning or info record that happened before a report.
struct Breadcrumb {
  double timestamp = 0;  ///< Unix seconds
  std::string level;     ///< "warning" or "info"
  std::string category;  ///< the log target
  std::string message;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::Breadcrumb> {
  using T = fernwick::telemetry::crash::Breadcrumb;
  static constexpr std::string_view name = "Breadcrumb";
  static constexpr auto fields =
      std::tuple{field("timestamp", &T::timestamp), field("level", &T::level),
                 field("category", &T::category), field("message", &T::message)};
};

namespace fernwick::telemetry::crash {

struct BreadcrumbList {
  std::vector<Breadcrumb> values;
};

}  // namespace fernwick::telemetry::crash

template <>
struct fernwick::serde::Record<fernwick::telemetry::crash::BreadcrumbList> {
  using T = fernwick::telemetry::crash::BreadcrumbList;
  static constexpr std::string_view name = "BreadcrumbList";
  static constexpr auto fields = std::tuple{field("values", &T::values)};
};

namespace fernwick::telemetry::crash {

/// The fatal signal that ended a process: the exception of a crash report.
struct SignalException {
  int signal_number = 0;
  std::string type;   ///< "SIGSEGV"
  std::string value;  ///< "Fatal signal SIGSEGV (11) at address 0x0"
  std::string mechanism = "signalhandler";
  bool handled = false;
  std::vector<std::string> instruction_addrs;  ///< innermost first
};

/// A report as the service files it.
struct CrashEvent {
  std::string event_id;  ///< 32 lower-case hex digits
  double timestamp = 0;  ///< Unix seconds
  std::string level;     ///< "error" or "fatal"
  std::optional<std::string> logger;
  std::optional<std::string> message;
  std::string release;
  std::string environment;
  std::map<std::string, std::string> tags;
  std::vector<Breadcrumb> breadcrumbs;
  std::optional<SignalException> exception;
};

/// A fresh random event id.
std::string new_event_id();

/// Unix seconds now, with fractions.
double unix_now();

/// The event's JSON as the service reads it.
std::string event_json(const CrashEvent& event);

/// The name and version this client gives the service ("fernwick.native/2.0.7").
std::string client_name();

/// One envelope holding `event`: the envelope head, the item head and the event, one line each.
std::string envelope_text(const CrashEvent& event, std::string_view endpoint_text);

/// The content type of an envelope.
inline constexpr std::string_view kEnvelopeContentType = "application/x-sentry-envelope";

}  // namespace fernwick::telemetry::crash
