#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "core/set_once.h"
#include "serde/record.h"

namespace fernwick::net::ip_info {

/// The public address the launcher's requests come from and its country.
struct IpInfo {
  std::string ip;
  std::string country;

  bool operator==(const IpInfo&) const = default;
};

}  // namespace fernwick::net::ip_info

template <>
struct fernwick::serde::Record<fernwick::net::ip_info::IpInfo> {
  static constexpr std::string_view name = "IpInfo";
  static constexpr auto fields =
      std::tuple{field("ip", &fernwick::net::ip_info::IpInfo::ip),
                 field("country", &fernwick::net::ip_info::IpInfo::country)};
};

namespace fernwick::net::ip_info {

/// How long a failed lookup is remembered: searches in that time treat the region as unknown at
/// once instead of each waiting for a request that is likely to fail the same way.
inline constexpr std::chrono::seconds kIpInfoFailureMemory{30};

/// The IP-information lookup: asks the service until one answer succeeds and keeps that answer
/// for the rest of the process.
///
/// Callers that arrive while a request is in flight wait for it and share its outcome, failure
/// included, so one request serves them all. A failure is logged once and remembered for
/// kIpInfoFailureMemory; the first call after that asks again.
class IpInfoLookup {
 public:
  /// One request to the service: the record, or the text of why it failed.
  using Fetch = std::function<boost::asio::awaitable<std::expected<IpInfo, std::string>>()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit IpInfoLookup(Fetch fetch, Clock clock = std::chrono::steady_clock::now);

  /// The record, or nothing when the lookup failed (never an error for the caller).
  boost::asio::awaitable<std::optional<IpInfo>> fetch();

 private:
  using Outcome = std::optional<IpInfo>;
  /// Where the leader leaves the outcome for one waiting caller; it holds one message, so the
  /// outcome can be left before the caller has started to wait.
  using Waiter = std::shared_ptr<
      boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Outcome)>>;

  boost::asio::awaitable<Outcome> lead();
  boost::asio::awaitable<Outcome> wait_for_leader();
  void finish(const Outcome& outcome);

  Fetch fetch_;
  Clock clock_;
  SetOnce<IpInfo> info_{"IP info not looked up", "IP info already stored"};
  std::mutex mutex_;
  bool in_flight_ = false;
  std::optional<std::chrono::steady_clock::time_point> failed_at_;
  std::vector<Waiter> waiters_;
};

/// The service's root; the environment variable FERNWICK_IP_INFO_URL replaces it (tests).
std::string ip_info_base_url();

/// One lookup request on the shared HTTP client: GET "{base_url}/json", context "IP info",
/// one attempt; a failure gives the HttpRequestError's text.
IpInfoLookup::Fetch ip_info_request(std::string base_url);

/// The process-wide lookup (`IP_INFO`) over the shared HTTP client: GET "{base}/json" with the
/// context "IP info", one attempt.
boost::asio::awaitable<std::optional<IpInfo>> fetch_ip_info();

}  // namespace fernwick::net::ip_info
