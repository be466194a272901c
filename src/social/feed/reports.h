#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/value.h"
#include "social/feed/feed_records.h"
#include "social/social_client.h"

namespace fernwick::social::feed {

/// Files or replaces the user's report about a post, comment or profile.
boost::asio::awaitable<serde::OrderedValue> file_report(const SocialClient& client,
                                                        ReportTarget target, std::string id,
                                                        ReportBody body);
/// The user's report as the service keeps it; null signed out (nothing is asked) or when the
/// service has none (404).
boost::asio::awaitable<std::optional<serde::OrderedValue>> report_status(const SocialClient& client,
                                                                         ReportTarget target,
                                                                         std::string id);
/// Withdraws the user's report.
boost::asio::awaitable<void> retract_report(const SocialClient& client, ReportTarget target,
                                            std::string id);

}  // namespace fernwick::social::feed
