#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_client.h"
#include "telemetry/updater/update_records.h"

namespace fernwick::telemetry::updater {

/// One page of the launcher's releases on the channel; fails with the request error's text
/// (context "launcher releases"). Two attempts, one second apart.
boost::asio::awaitable<LauncherReleasePage> fetch_launcher_releases(
    std::string address, bool beta, std::uint32_t page, std::uint32_t page_size,
    std::optional<net::http::HttpClient> client);

}  // namespace fernwick::telemetry::updater
