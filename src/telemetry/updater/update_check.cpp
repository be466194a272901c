/*
 * Builds the update endpoint's address, asks it for a release record and turns the record into an
 * offer for this platform. check_update drives the other two: update_endpoint runs before anything
 * is sent, and offer_from judges the decoded record. No update is an empty result, while
 * transport, status, decoding and record errors all end in an UpdaterError.
 */
#include "telemetry/updater/update_check.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/url/parse.hpp>

#include "core/log.h"
#include "net/http/request.h"
#include "net/http/shared_client.h"
#include "serde/json.h"
#include "telemetry/updater/semantic_version.h"

namespace fernwick::telemetry::updater {
namespace {

spdlog::logger& logger() { return log::logger("updater"); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

std::string user_agent(const UpdaterConfig& config) {
  return fmt::format("fernwick-updater/{}", config.current_version);
}

}  // namespace

std::string update_endpoint(const UpdaterConfig& config) {
  const std::string channel = config.beta_channel() ? "beta" : "stable";
  // Four braces in the format string print as two, so this yields
  // base/stable/{{target}}/{{arch}}/{{current_version}} with the placeholders still in place.
  std::string endpoint = fmt::format("{}/{}/{{{{target}}}}/{{{{arch}}}}/{{{{current_version}}}}",
                                     config.check_base, channel);
  // The placeholders' braces are read as their percent-encoded form, as in a URL they must be.
  std::string encoded = endpoint;
  replace_all(encoded, "{", "%7B");
  replace_all(encoded, "}", "%7D");
  // Only the encoded copy is parsed; endpoint keeps its raw braces for the substitution below.
  const auto parsed = boost::urls::parse_absolute_uri(encoded);
  if (!parsed) {
    throw UpdaterError(
        fmt::format("updater endpoint is not a valid url: {}", parsed.error().message()));
  }
  if (parsed->scheme() != "https") {
    throw UpdaterError(
        "failed to set the updater endpoint: The configured updater endpoint must use a secure "
        "protocol like `https`.");
  }
  // Both spellings are replaced because the configured base may carry placeholders of its own, raw
  // or percent-encoded. The path built above has no bundle_type, so that one matters only when the
  // base names it.
  for (const auto& [name, value] :
       {std::pair<std::string_view, std::string_view>{"current_version", config.current_version},
        {"target", config.target},
        {"arch", config.arch},
        {"bundle_type", config.installer_kind}}) {
    replace_all(endpoint, fmt::format("{{{{{}}}}}", name), value);
    replace_all(endpoint, fmt::format("%7B%7B{}%7D%7D", name), value);
  }
  return endpoint;
}

std::expected<std::optional<UpdateOffer>, std::string> offer_from(const ReleaseRecord& release,
                                                                  const UpdaterConfig& config) {
  const auto offered = SemanticVersion::parse(release.version);
  const auto running = SemanticVersion::parse(config.current_version);
  if (!offered) return std::unexpected(fmt::format("invalid version `{}`", release.version));
  // Not newer is no update, whatever the record says about platforms.
  if (running && compare(*offered, *running) != std::strong_ordering::greater) {
    return std::optional<UpdateOffer>();
  }
  UpdateOffer offer{release.version, release.notes, {}, {}};
  // The release's own url and signature count only when there is no platforms object; once there
  // is one, a missing platform is an error and not a reason to fall back to them.
  if (!release.platforms) {
    if (!release.url || !release.signature) {
      return std::unexpected(std::string("the release names no file to download"));
    }
    offer.url = *release.url;
    offer.signature = *release.signature;
    return offer;
  }
  // The most specific key comes first: target "linux", arch "x86_64" and kind "appimage" try
  // "linux-x86_64-appimage" and then "linux-x86_64".
  std::vector<std::string> keys;
  if (!config.installer_kind.empty()) {
    keys.push_back(fmt::format("{}-{}-{}", config.target, config.arch, config.installer_kind));
  }
  keys.push_back(fmt::format("{}-{}", config.target, config.arch));
  for (const auto& key : keys) {
    const auto found = release.platforms->find(key);
    // An entry lacking its url or signature is treated like a missing one, so the more general key
    // still gets its turn.
    if (found == release.platforms->end() || !found->second.url || !found->second.signature) {
      continue;
    }
    offer.url = *found->second.url;
    offer.signature = *found->second.signature;
    return offer;
  }
  return std::unexpected(fmt::format(
      "None of the fallback platforms `{}` were found in the response `platforms` object",
      fmt::format("[\"{}\"]", fmt::join(keys, "\", \""))));
}

// The coroutine keeps only a reference to config, which must stay alive until it completes.
boost::asio::awaitable<std::optional<UpdateOffer>> check_update(const UpdaterConfig& config) {
  const std::string endpoint = update_endpoint(config);
  net::http::HttpRequest request;
  request.url = endpoint;
  request.headers = {{"Accept", "application/json"}, {"User-Agent", user_agent(config)}};
  request.timeout = std::chrono::seconds(net::http::request_timeout_secs());
  // Caps the answer at 1 MiB (1048576 bytes).
  request.body_limit = 1u << 20;
  const auto client = config.client.value_or(net::http::http_client());
  auto answer = co_await client.send(std::move(request));
  std::string last_error;
  if (!answer) {
    last_error = answer.error().message;
    logger().warn("failed to check for updates: {}", last_error);
  } else if (answer->status == 204) {
    logger().info("update endpoint returned 204 No Content");
    co_return std::nullopt;
  } else if (answer->status < 200 || answer->status > 299) {
    // last_error stays empty here, so the general text below is what gets thrown.
    logger().warn("update endpoint did not respond with a successful status code");
  } else {
    std::optional<ReleaseRecord> release;
    try {
      release = serde::from_json<ReleaseRecord>(answer->body);
    } catch (const std::exception& unreadable) {
      last_error = unreadable.what();
      logger().warn("failed to deserialize update response: {}", last_error);
    }
    if (release) {
      // This stands outside the try block, so a record that decodes but fits no platform reports
      // its own reason instead of being logged as unreadable.
      auto offer = offer_from(*release, config);
      if (!offer) throw UpdaterError("update check failed: " + offer.error());
      co_return *offer;
    }
  }
  if (last_error.empty()) last_error = "Could not fetch a valid release JSON from the remote";
  throw UpdaterError("update check failed: " + last_error);
}

}  // namespace fernwick::telemetry::updater
