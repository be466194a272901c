#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/providers/mod_download_progress.h"
#include "store/domain.h"
#include "net/http/http_client.h"

namespace fernwick::store {
class ContentStores;
}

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
};

/// The shared HTTP client, the launcher's stores, the `link_resources` setting read now and
/// `mod-download:progress` to the page.
DownloadContext process_download_context();

/// Streams one GET into the destination: through the store serving its folder when
/// `link_resources` is on and the domain's store can link there (the destination becomes a
/// link to the blob), else into a temporary file beside it that is renamed over it. The size
/// and the published digest are checked before anything takes the destination's place, so a
/// failure leaves no new file at the destination or in the store and a file that was already
/// there stays as it was. Byte progress is sent at most every 100 ms, never at the end.
///
/// Throws ProviderError: the client's text (no answer, broken body), "HTTP {code} {reason}",
/// "cancelled", "Incomplete download: expected {} bytes, got {}", "Failed to verify {file}: ..."
/// or the file system's text.
boost::asio::awaitable<void> download_to_store(StoreDownload download, DownloadContext context);
boost::asio::awaitable<void> download_to_store(StoreDownload download);

}  // namespace fernwick::content::providers
