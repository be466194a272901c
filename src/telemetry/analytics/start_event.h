#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/record.h"
#include "telemetry/analytics/analytics_wiring.h"
#include "telemetry/analytics/hardware_report.h"

namespace fernwick::telemetry::analytics {

struct LauncherStartData {
  std::string launcher_version;
  std::string os;
  std::string hwid;
  std::string ip_address;
  HardwareReport hardware_info;
  std::optional<std::string> country;
  std::string channel;
};

/// The body of the start event.
struct AnalyticsEvent {
  std::string analytics_type = "LAUNCHER_START";
  LauncherStartData data;
};

/// The hardware report of this machine without its graphics adapter (the default one); none
/// when no processor is listed.
std::optional<HardwareReport> collect_hardware(const AnalyticsWiring& wiring);

/// Sends the start event once when telemetry is on; never fails (problems are logged) and ends
/// with `start_event_done` whatever happened.
boost::asio::awaitable<void> send_analytics_start_event(const AnalyticsWiring& wiring);

}  // namespace fernwick::telemetry::analytics

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::LauncherStartData> {
  using T = fernwick::telemetry::analytics::LauncherStartData;
  static constexpr std::string_view name = "LauncherStartData";
  static constexpr auto fields = std::tuple{field("launcherVersion", &T::launcher_version),
                                            field("os", &T::os),
                                            field("hwid", &T::hwid),
                                            field("ipAddress", &T::ip_address),
                                            field("hardwareInfo", &T::hardware_info),
                                            field("country", &T::country),
                                            field("channel", &T::channel)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::analytics::AnalyticsEvent> {
  using T = fernwick::telemetry::analytics::AnalyticsEvent;
  static constexpr std::string_view name = "AnalyticsEvent";
  static constexpr auto fields =
      std::tuple{field("analyticsType", &T::analytics_type), field("data", &T::data)};
};
