#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace fernwick::telemetry::crash {

/// Where reports go: a project of a crash-report service, written as
/// `https://<key>@<host>/<project>` (a path before the project and a port are allowed; http only
/// for a service on this machine, 127.x.x.x, localhost or [::1]).
struct CrashEndpoint {
  std::string text;        ///< the endpoint as configured
  std::string scheme;      ///< "https" or "http"
  std::string public_key;  ///< the project's public key
  std::string authority;   ///< host, with its port when given
  std::string path;        ///< what stands between the host and the project, "" or "/x/y"
  std::string project;

  /// `<scheme>://<authority><path>/api/<project>/envelope/`: where envelopes are posted.
  std::string envelope_url() const;
  /// The value of the service's authentication header for this key and client.
  std::string auth_header(std::string_view client_name) const;
};

/// Reads an endpoint; the error says what is wrong with it (never repeating the key).
std::expected<CrashEndpoint, std::string> parse_crash_endpoint(std::string_view text);

}  // namespace fernwick::telemetry::crash
