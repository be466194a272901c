/*
 * Gives the version file of a list entry, from disk if possible and from the network otherwise.
 * The local copy is checked first; if it fails, the download goes through the same SHA-1, UTF-8
 * and decoding checks and is then written to the same path. File access runs through run_blocking,
 * and the handled failures come back as a VersionsError.
 */
#include "game/versions/version_file_fetch.h"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "core/runtime.h"
#include "game/versions/version_file_reader.h"
#include "net/http/download.h"
#include "net/http/http_error.h"
#include "net/http/request.h"
#include "net/http/sha1.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/error.h"
#include "util/text/utf8.h"

namespace fernwick::game::versions {

namespace {

// The file on disk when it is whole: the list's SHA-1 (when it gives one) and a readable record.
std::optional<MinecraftVersionManifest> usable_local_file(const std::filesystem::path& path,
                                                          const Version& entry) {
  auto bytes = platform::read_file_bytes(path);
  // Each failed check gives the same empty result as a missing file, so a damaged copy simply
  // leads to a new download that replaces it.
  if (!bytes || !util::text::is_valid_utf8(*bytes)) return std::nullopt;
  if (entry.sha1 && !net::http::digest_matches(net::http::sha1_hex(*bytes), *entry.sha1))
    return std::nullopt;
  try {
    return deserialize_version_manifest(*bytes);
  } catch (const serde::Error&) {
    return std::nullopt;
  }
}

}  // namespace

boost::asio::awaitable<std::expected<MinecraftVersionManifest, VersionsError>>
load_or_fetch_version_file(net::http::HttpClient client, Version entry,
                           std::filesystem::path game_dir) {
  const std::filesystem::path path = version_file_path(game_dir, entry.id);
  // The lambda borrows path and entry from this coroutine's frame, which stays alive while the
  // call is awaited.
  auto local =
      co_await run_blocking("read_version_file", [&] { return usable_local_file(path, entry); });
  if (local) co_return std::move(*local);

  const auto failed = [](std::string cause) { return std::unexpected(VersionsError(cause)); };
  auto options = net::http::new_request_options("GET", entry.url);
  options.context = "Version manifest";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.body_limit = net::http::kDocumentSizeCap;
  options.with_client(std::move(client));
  std::string bytes;
  try {
    auto request = net::http::request_bytes(std::move(options));
    bytes = co_await std::move(request);
  } catch (const net::http::HttpRequestError& error) {
    co_return failed(error.what());
  }
  // An answer that is not the listed file or does not read is never kept: the next use fetches
  // it again.
  if (entry.sha1 && !net::http::digest_matches(net::http::sha1_hex(bytes), *entry.sha1)) {
    co_return failed(
        fmt::format("Version manifest {} does not match its SHA-1 {}", entry.url, *entry.sha1));
  }
  if (!util::text::is_valid_utf8(bytes))
    co_return failed(fmt::format("Version manifest {} is not UTF-8 text", entry.url));
  std::optional<MinecraftVersionManifest> manifest;
  try {
    manifest = deserialize_version_manifest(bytes);
  } catch (const serde::Error& error) {
    co_return failed(error.what());
  }
  try {
    // The received bytes are written, not the manifest serialized again: that would drop unknown
    // keys and could change the layout, so the file would miss its SHA-1 at the next load and be
    // fetched every time.
    co_await run_blocking("write_version_file", [&] {
      std::filesystem::create_directories(path.parent_path());
      platform::atomic_write_file(path, bytes);
    });
  } catch (const std::exception& error) {
    // A failed write fails the whole call, even though the manifest has already been decoded.
    co_return failed(error.what());
  }
  co_return std::move(*manifest);
}

}  // namespace fernwick::game::versions
