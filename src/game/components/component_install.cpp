/*
 * Installs one component: obtains its metadata document, then downloads the libraries derived from
 * it. A document already cached is used without asking the server; otherwise it is fetched,
 * checked, normalized and written to the cache before any library download starts. Both ways end
 * with a normalized document, from which the download jobs are built. Expected failures come back
 * as a ClientDownloaderError, and reading or writing the document goes through run_blocking.
 */
#include "game/components/component_install.h"

#include <system_error>

#include <fmt/format.h>

#include "core/runtime.h"
#include "game/components/component_meta.h"
#include "game/install/maven_coordinate.h"
#include "game/versions/component_manifest.h"
#include "game/versions/version_file.h"
#include "net/download/download_failures.h"
#include "net/download/download_service.h"
#include "net/http/http_error.h"
#include "net/http/request.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/pretty.h"

namespace fernwick::game::components {

namespace fs = std::filesystem;
using install::ClientDownloaderError;

namespace {

using Outcome = std::expected<void, ClientDownloaderError>;

ClientDownloaderError io_error(const std::string& text) {
  return ClientDownloaderError(ClientDownloaderError::Kind::IO, text);
}

/// One GET of a metadata document; only a 2xx answer is taken.
boost::asio::awaitable<std::expected<std::string, ClientDownloaderError>> get_document(
    std::string url, std::string context) {
  net::http::RequestOptions options;
  options.url = std::move(url);
  options.context = std::move(context);
  // Both creating and awaiting the request stand inside the try, so an HttpRequestError from
  // either becomes a Request error. Other exceptions pass through to the awaiting caller.
  try {
    auto request = net::http::request_text(std::move(options));
    co_return co_await std::move(request);
  } catch (const net::http::HttpRequestError& failure) {
    co_return std::unexpected(
        ClientDownloaderError(ClientDownloaderError::Kind::Request, failure.what()));
  }
}

/// The cached document, or the reason it cannot be used. Blocking.
std::expected<serde::Value, ClientDownloaderError> read_cached(const fs::path& path,
                                                               const std::string& uid) {
  // A cached file that cannot be read or parsed is an error, not a cache miss: the install stops
  // with this text and does not fetch a replacement.
  const auto bytes = platform::read_file_bytes(path);
  if (!bytes) {
    return std::unexpected(ClientDownloaderError::unknown(fmt::format(
        "Failed to read existing component meta for {}: {}", uid, bytes.error().message())));
  }
  try {
    return serde::parse_value(*bytes);
  } catch (const serde::Error& e) {
    return std::unexpected(ClientDownloaderError::unknown(
        fmt::format("Failed to parse existing component meta for {}: {}", uid, e.what())));
  }
}

// Makes one request when the component names a version, and two when the version must first be
// taken from the index. The result is the document as parsed from the answer; normalizing it is
// left to the caller.
boost::asio::awaitable<std::expected<serde::Value, ClientDownloaderError>> fetch_meta(
    const ComponentRequest& component) {
  const std::string base = component.meta_url.value_or(std::string(kMetadataBase));
  std::string version;
  if (component.version) {
    version = *component.version;
  } else {
    auto index_request = get_document(
        install::join_repository_url(base, fmt::format("{}/index.json", component.uid)),
        "Component index");
    auto index_text = co_await std::move(index_request);
    if (!index_text) co_return std::unexpected(std::move(index_text.error()));
    serde::Value index;
    try {
      index = serde::parse_value(*index_text);
    } catch (const serde::Error& e) {
      co_return std::unexpected(ClientDownloaderError::unknown(
          fmt::format("Failed to fetch component index for {}: {}", component.uid, e.what())));
    }
    const serde::Value* versions = index.find("versions");
    // The last entry is taken as it stands, with no comparison of version numbers: entries "1.0"
    // then "1.1" lead to the request for 1.1.json. A list that is absent, empty or not an array
    // leaves the pointer null and ends in the same error as an entry without a text version.
    const serde::Value* last = versions && versions->is_array() && !versions->as_array().empty()
                                   ? versions->as_array().back().find("version")
                                   : nullptr;
    if (last == nullptr || !last->is_string()) {
      co_return std::unexpected(ClientDownloaderError::unknown(
          fmt::format("No versions found for component {}", component.uid)));
    }
    // Copied, because the pointer refers into the index, which is gone after this block.
    version = last->as_string();
  }
  auto meta_request = get_document(
      install::join_repository_url(base, fmt::format("{}/{}.json", component.uid, version)),
      "Component metadata");
  auto meta_text = co_await std::move(meta_request);
  if (!meta_text) co_return std::unexpected(std::move(meta_text.error()));
  try {
    serde::Value document = serde::parse_value(*meta_text);
    // A cached document is never asked for again: only one that reads as a version file is kept.
    serde::Value normalized = document;
    normalize_component_meta(normalized, component.uid);
    // Only the throw matters here; the parsed manifest is dropped. A serde::Error at this point
    // becomes an error result, so the caller never reaches its write to the cache.
    versions::deserialize_version_manifest(serde::to_json(normalized));
    co_return document;
  } catch (const serde::Error& e) {
    co_return std::unexpected(ClientDownloaderError::unknown(fmt::format(
        "Failed to fetch component meta for {} {}: {}", component.uid, version, e.what())));
  }
}

}  // namespace

boost::asio::awaitable<Outcome> install_components(ComponentRequest component,
                                                   net::download::SharedReporter reporter,
                                                   fs::path game_dir) {
  // The uid goes into the request addresses and the cache path, so it is checked before either is
  // built.
  if (!is_usable_uid(component.uid)) {
    co_return std::unexpected(
        ClientDownloaderError::unknown(fmt::format("Invalid component uid: {}", component.uid)));
  }
  const fs::path cached =
      versions::component_manifest_path(game_dir, component.game_dir, component.uid);
  const fs::path folder = cached.parent_path();
  std::error_code error;
  serde::Value document;
  // The status is that of the entry itself, not of a link's target. A link that leads nowhere
  // therefore counts as cached and fails in the read, instead of being replaced by a fetched
  // document.
  if (fs::exists(fs::symlink_status(cached, error))) {
    // The lambda may refer to the locals because they live in this coroutine's frame, which waits
    // here until the read is done.
    auto read = run_blocking("component meta", [&] { return read_cached(cached, component.uid); });
    auto cached_document = co_await std::move(read);
    if (!cached_document) co_return std::unexpected(std::move(cached_document.error()));
    document = std::move(*cached_document);
    // The cached document is normalized on every use as well, so the code after both branches sees
    // the same form.
    normalize_component_meta(document, component.uid);
  } else {
    auto fetch = fetch_meta(component);
    auto fetched = co_await std::move(fetch);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    document = std::move(*fetched);
    normalize_component_meta(document, component.uid);
    // Written with its keys in byte order: the parse sorts them.
    const std::string pretty =
        serde::indent_json(serde::to_json(serde::parse_value(serde::to_json(document))));
    // Failures leave the lambda as text, whether they come from an error code or an exception. The
    // folder is created first, and the error code is checked rather than the returned bool, which
    // is also false when the folder already exists.
    auto write = run_blocking("component meta", [&]() -> std::expected<void, std::string> {
      std::error_code made;
      fs::create_directories(folder, made);
      if (made) return std::unexpected(made.message());
      try {
        platform::atomic_write_file(cached, pretty);
      } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
      }
      return {};
    });
    if (auto written = co_await std::move(write); !written)
      co_return std::unexpected(io_error(written.error()));
  }

  const fs::path libraries = game_dir / "libraries";
  auto service = net::download::new_download_service();
  service.jobs = component_library_jobs(document, libraries);
  // No jobs means success, and the libraries folder is not created for it.
  if (service.jobs.empty()) co_return Outcome{};
  fs::create_directories(libraries, error);
  if (error) co_return std::unexpected(io_error(error.message()));
  auto run = net::download::download_all(service, reporter);
  auto results = co_await std::move(run);
  // The run can fail as a whole, or finish with single downloads failed, which only the results
  // show; both are checked. The cached document stays in place either way, so a later install
  // skips the fetch and goes on to the libraries.
  if (!results) co_return std::unexpected(ClientDownloaderError::unknown(results.error().what()));
  if (auto failed = net::download::failed_downloads_text(*results, "Component " + component.uid)) {
    co_return std::unexpected(ClientDownloaderError::unknown(*failed));
  }
  co_return Outcome{};
}

}  // namespace fernwick::game::components
