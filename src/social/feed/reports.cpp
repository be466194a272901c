/*
 * Files, reads and withdraws the user's report with PUT, GET and DELETE on the one path that
 * report_path builds, so the same target and id must be given to reach the same report. Filing and
 * withdrawing require a token; the status read treats a missing token as having no report.
 */
#include "social/feed/reports.h"

#include "net/http/request.h"

namespace fernwick::social::feed {

namespace asio = boost::asio;
using net::http::HttpRequestError;

asio::awaitable<serde::OrderedValue> file_report(const SocialClient& client, ReportTarget target,
                                                 std::string id, ReportBody body) {
  const std::string token = co_await client.required_token();
  auto options = client.request("PUT", client.url(report_path(target, "social: file report", id)),
                                "social: file report", token);
  // The body is sent as received: blank remarks are dropped earlier, in report_body.
  options.with_json_body(body);
  co_return co_await net::http::request_json<serde::OrderedValue>(std::move(options));
}

asio::awaitable<std::optional<serde::OrderedValue>> report_status(const SocialClient& client,
                                                                  ReportTarget target,
                                                                  std::string id) {
  const auto token = co_await client.optional_token();
  // Returns before a request is built, so being signed out costs no network call.
  if (!token) co_return std::nullopt;
  auto options = client.request("GET", client.url(report_path(target, "social: report status", id)),
                                "social: report status", token);
  try {
    co_return co_await net::http::request_json<serde::OrderedValue>(std::move(options));
  } catch (const HttpRequestError& failure) {
    // A 404 falls through to the nullopt below. Another status such as 500, or a failure that is
    // no status at all, is rethrown unchanged, so the caller does not take an outage for "no
    // report".
    if (failure.kind() != HttpRequestError::Kind::Status || failure.status() != 404) throw;
  }
  co_return std::nullopt;
}

asio::awaitable<void> retract_report(const SocialClient& client, ReportTarget target,
                                     std::string id) {
  const std::string token = co_await client.required_token();
  co_await net::http::request_no_content(
      client.request("DELETE", client.url(report_path(target, "social: retract report", id)),
                     "social: retract report", token));
}

}  // namespace fernwick::social::feed
