#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/providers/mod_download_progress.h"
#include "net/http/http_client.h"
#include "store/domain.h"

namespace fernwick::store {
class ContentStores;
class DeferredFlush;
}  // namespace fernwick::store

namespace fernwick::content::providers {

/// The digest algorithms the content services publish.
enum class DigestAlgorithm { kSha1, kSha512 };

/// A file's digest as its service publishes it (hexadecimal, either case).
struct PublishedDigest {
  DigestAlgorithm algorithm = DigestAlgorithm::kSha1;
  std::string hex;
};

/// What to send with the byte progress of one download.
struct ProgressLabel {
  std::string id;
  std::string name;
  std::string phase;
};

/// One content file to fetch into its folder.
struct StoreDownload {
  std::string url;
  std::filesystem::path destination;  ///< the folder and the file name
  std::uint64_t expected_size = 0;    ///< 0: unknown, not checked
  /// Most bytes the answer may bring when no size is published (net::http::kFileSizeCap when
  /// 0); with a published size the body may not pass that size.
  std::uint64_t unpublished_size_cap = 0;
  std::optional<store::Domain> domain;
  std::optional<ProgressLabel> progress;  ///< none: no events
  std::optional<cancellation::CancelToken> cancel;
  std::optional<PublishedDigest> digest;  ///< none: the content is not checked
};

/// What a download uses of the running launcher; tests give their own.
struct DownloadContext {
  net::http::HttpClient client;
  store::ContentStores* stores = nullptr;
  bool link_resources = false;
  std::function<void(const ModDownloadProgress&)> emit;
  std::chrono::milliseconds progress_every{100};
  /// An answer that brings nothing for this long (its head included) fails the download;
  /// zero: never.
  std::chrono::milliseconds stall_limit{0};
  /// None: each download flushes its file before it ends. Set: nothing is flushed, the files
  /// are added to it and its owner makes them durable together.
  std::shared_ptr<store::DeferredFlush> deferred_flush;
};

/// The shared HTTP client, the launcher's stores, the `link_resources` setting read now,
/// `mod-download:progress` to the page and the configured request time-out as the stall limit,
/// as the game files have it.
DownloadContext process_download_context();

/// Streams one GET into the destination: through the store serving its folder when
/// `link_resources` is on and the domain's store can link there (the destination becomes a
/// link to the blob), else into a temporary file beside it that is renamed over it. The size
/// and the published digest are checked before anything takes the destination's place, so a
/// failure leaves no new file at the destination or in the store and a file that was already
/// there stays as it was. An answer announced longer than its cap is not read and one that runs
/// past it stops at the first byte beyond, before it is written. Byte progress is sent at most
/// every 100 ms, never at the end; bytes that came too soon for an event are sent once the
/// interval has passed, so a body that pauses shows how far it got.
///
/// Throws ProviderError: the client's text (no answer, broken body), "Download stalled: no data
/// for {} ms" (nothing arrived for the stall limit), "HTTP {code} {reason}",
/// "Incomplete download: expected {} bytes, got {}" (shorter than published, or longer: then
/// the bytes read when the cap stopped it), "the answer passes {cap} bytes" (no size
/// published), "cancelled", "Failed to verify {file}: ..." or the file system's text.
boost::asio::awaitable<void> download_to_store(StoreDownload download, DownloadContext context);
boost::asio::awaitable<void> download_to_store(StoreDownload download);

/// Whether the file at `path` already holds the published bytes: a regular file (or a link to
/// one) of the expected size (when known) whose bytes hash to the published digest; without a
/// digest, a known size must match. Blocking; a file that cannot be read does not match.
bool holds_published_bytes(const std::filesystem::path& path, std::uint64_t expected_size,
                           const std::optional<PublishedDigest>& digest);

}  // namespace fernwick::content::providers
