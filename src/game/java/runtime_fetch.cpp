/*
 * Downloads the index of Java runtimes and the manifest of one build, and turns failures of the
 * request, the check and the decoding into JavaRuntimeError values. Callers fetch the index first,
 * choose one of the builds it returns and pass that to the manifest fetch, which needs the build's
 * URL and expected digest.
 */
#include "game/java/runtime_fetch.h"

#include <chrono>
#include <utility>

#include "game/java/runtime_selection.h"
#include "net/http/http_error.h"
#include "net/http/request.h"
#include "net/http/request_options.h"
#include "serde/error.h"

namespace fernwick::game::java {

namespace {

net::http::RequestOptions runtime_request(std::string url, std::string context) {
  // The request layer's own defaults carry the configured time-out, checked against overflow.
  auto options = net::http::new_request_options("GET", std::move(url));
  // The context names the request, and both fetches share the same retry rule.
  options.context = std::move(context);
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  return options;
}

}  // namespace

boost::asio::awaitable<std::expected<std::vector<JavaRuntimeData>, JavaRuntimeError>>
fetch_java_runtime_index(std::string component) {
  JavaRuntimeIndex index;
  try {
    auto request = net::http::request_json<JavaRuntimeIndex>(
        runtime_request(std::string(kRuntimeIndexUrl), "Java runtime list"));
    index = co_await std::move(request);
  } catch (const net::http::HttpRequestError& failure) {
    // The kind differs from the manifest's failures although the text has the same prefix, so a
    // caller can tell an unreachable list apart.
    co_return std::unexpected(JavaRuntimeError::list_unreachable(failure.what()));
  }
  co_return runtime_builds(index, runtime_platform_key(), component);
}

boost::asio::awaitable<std::expected<JavaRuntimeManifest, JavaRuntimeError>>
fetch_java_runtime_manifest(JavaRuntimeData build) {
  std::string body;
  try {
    // The manifest is fetched as raw bytes because its size and SHA-1 apply to the document as
    // sent, not to decoded fields.
    auto request =
        net::http::request_bytes(runtime_request(build.manifest.url, "Java runtime manifest"));
    body = co_await std::move(request);
  } catch (const net::http::HttpRequestError& failure) {
    co_return std::unexpected(JavaRuntimeError::unknown(failure.what()));
  }
  // The check comes before decoding, so a cut or altered document is reported as a mismatch and
  // never parsed.
  if (auto checked = check_manifest_document(body, build.manifest); !checked) {
    co_return std::unexpected(std::move(checked.error()));
  }
  try {
    co_return decode_runtime_manifest(body);
  } catch (const serde::Error& failure) {
    // The decoder's text does not pass through a request context, so the document is named here.
    co_return std::unexpected(
        JavaRuntimeError::unknown(std::string("Java runtime manifest: ") + failure.what()));
  }
}

}  // namespace fernwick::game::java
