#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "net/http/host_map.h"
#include "net/http/http_client.h"
#include "net/http/proxy_config.h"
#include "net/ip_info/ip_info.h"
#include "platform/hardware_facts.h"
#include "telemetry/analytics/hardware_report.h"

namespace fernwick::telemetry::analytics {

/// The analytics service's fixed addresses.
inline constexpr std::string_view kEventAddress =
    "https://api.fernwick.app/api/v1/core/public/analytics/event";
inline constexpr std::string_view kSocketAddress = "wss://api.fernwick.app/api/v1/core/connect";

/// What the analytics read of the running launcher; tests replace any of it.
struct AnalyticsWiring {
  /// `enable_telemetry`, asked afresh before every step.
  std::function<bool()> telemetry_enabled = [] { return false; };
  std::function<bool()> beta_channel = [] { return false; };
  std::string launcher_version;
  /// The key of the device id (a setting).
  std::string device_id_key;
  platform::HardwareSources sources;
  /// The main graphics adapter of `sources`, asked on the blocking pool.
  std::function<GpuAdapter(const platform::HardwareSources&)> detect_gpus = &analytics::detect_gpus;
  std::function<std::uint64_t()> total_memory_bytes;
  std::function<std::string()> os_description;
  std::function<boost::asio::awaitable<std::optional<net::ip_info::IpInfo>>()> ip_info;
  std::string event_address{kEventAddress};
  std::string socket_address{kSocketAddress};
  /// The client of the start event; the shared one when none.
  std::optional<net::http::HttpClient> client;
  /// The websocket's proxy (the launcher's, read at each connection) and host map.
  std::function<net::http::ProxyConfig()> proxy = [] { return net::http::ProxyConfig{}; };
  std::shared_ptr<const net::http::HostMap> host_map;
  /// The websocket's timing: silence that ends a connection, the back-off's first and largest
  /// delay, and how long a connection must have lived for the back-off to start over.
  std::chrono::milliseconds silence{std::chrono::seconds(90)};
  std::chrono::milliseconds first_delay{std::chrono::seconds(1)};
  std::chrono::milliseconds largest_delay{std::chrono::seconds(60)};
  std::chrono::milliseconds long_lived{std::chrono::seconds(60)};
  /// Turns a back-off delay (jitter added) into the pause actually waited; tests shorten it.
  std::function<std::chrono::milliseconds(std::chrono::milliseconds delay,
                                          std::chrono::milliseconds jitter)>
      pause = [](std::chrono::milliseconds delay, std::chrono::milliseconds jitter) {
        return delay + jitter;
      };
  /// The start event's end (`hardware_info_sent`) and the socket task's start
  /// (`websocket_connected`).
  std::function<void()> start_event_done = [] {};
  std::function<void()> socket_spawned = [] {};
};

}  // namespace fernwick::telemetry::analytics
