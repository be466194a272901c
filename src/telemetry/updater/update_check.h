#pragma once

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "telemetry/updater/updater_config.h"

namespace fernwick::telemetry::updater {

/// A release newer than the running launcher, with this platform's file.
struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

/// The check address of the configured channel with target, architecture and version filled
/// in. Throws UpdaterError with "updater endpoint is not a valid url: {}" or "failed to set the
/// updater endpoint: {}".
std::string update_endpoint(const UpdaterConfig& config);

/// The offer a release record makes: none unless the release is newer than the running
/// version; then this platform's file (the keys target-arch-kind, then target-arch), or the
/// release's own url and signature. Fails with the component's text when no file fits.
std::expected<std::optional<UpdateOffer>, std::string> offer_from(const ReleaseRecord& release,
                                                                  const UpdaterConfig& config);

/// Asks the update endpoint: 204 is no update, a release record may be an offer. Throws
/// UpdaterError "update check failed: {}".
boost::asio::awaitable<std::optional<UpdateOffer>> check_update(const UpdaterConfig& config);

}  // namespace fernwick::telemetry::updater
