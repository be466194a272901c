/*
 * Plans the asset downloads of a version. asset_step() checks the index id, obtains the index text
 * through index_text(), then has asset_object_jobs() turn it into jobs that follow the job of the
 * index itself. The text must be at hand before any object can be planned, so the index is fetched
 * here and not left to its own job. File access and parsing go through run_blocking.
 */
#include "game/install/asset_step.h"

#include <chrono>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "archive/entry_guard.h"
#include "core/runtime.h"
#include "game/install/asset_jobs.h"
#include "net/http/http_error.h"
#include "net/http/request.h"
#include "net/http/sha1.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace fernwick::game::install {
namespace fs = std::filesystem;
using net::download::DownloadJob;

namespace {

// An empty SHA-1 means there is nothing to compare with, so whatever can be read is accepted. An
// unreadable file and a mismatch both answer nothing, which sends index_text() to the URL.
std::optional<std::string> kept_index(const fs::path& path, const std::string& sha1) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes || (!sha1.empty() && !net::http::digest_matches(net::http::sha1_hex(*bytes), sha1)))
    return std::nullopt;
  return std::move(*bytes);
}

std::expected<void, ClientDownloaderError> keep_index(const fs::path& path, std::string_view text) {
  try {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // A folder that already exists is no error here. Folder trouble arrives as an error code and
    // write trouble as an exception; both leave as the IO kind.
    if (ec)
      return std::unexpected(ClientDownloaderError(ClientDownloaderError::Kind::IO, ec.message()));
    platform::atomic_write_file(path, text);
    return {};
  } catch (const Error& error) {
    return std::unexpected(ClientDownloaderError(ClientDownloaderError::Kind::IO, error.what()));
  }
}

// The index text: the kept file when it matches the published SHA-1, else fetched (at most twice,
// one second apart), checked and kept, so that the index job then finds it in place.
boost::asio::awaitable<std::expected<std::string, ClientDownloaderError>> index_text(
    const versions::AssetIndex& index, const fs::path& path) {
  // The lambda borrows `path` and `index` by reference, which holds because the call is awaited
  // right here.
  auto kept =
      co_await run_blocking("read asset index", [&] { return kept_index(path, index.sha1); });
  if (kept) co_return std::move(*kept);
  auto options = net::http::new_request_options("GET", index.url);
  options.context = "Asset index";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  std::string text;
  try {
    text = co_await net::http::request_bytes(std::move(options));
  } catch (const net::http::HttpRequestError& error) {
    co_return std::unexpected(ClientDownloaderError::unknown(error.what()));
  }
  // Checked before keeping, so a text that fails its SHA-1 is never written. A mismatch ends the
  // step at once; the two attempts belong to the request alone.
  if (!index.sha1.empty() && !net::http::digest_matches(net::http::sha1_hex(text), index.sha1)) {
    co_return std::unexpected(ClientDownloaderError::unknown(
        fmt::format("Asset index {} does not match its SHA-1 {}", index.url, index.sha1)));
  }
  // A text that can't be kept fails the step, even though it is already in memory.
  auto stored = co_await run_blocking("keep asset index", [&] { return keep_index(path, text); });
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  co_return text;
}

}  // namespace

boost::asio::awaitable<std::expected<std::vector<DownloadJob>, ClientDownloaderError>> asset_step(
    const fs::path& game_dir, const std::optional<versions::AssetIndex>& index) {
  if (!index) co_return std::unexpected(ClientDownloaderError::unknown("missing asset_index"));
  // The id becomes a file name, so one with a folder part, such as "a/b", is refused along with
  // those checked_entry_path() rejects.
  const auto id = archive::checked_entry_path(index->id);
  if (!id || id->has_parent_path()) {
    co_return std::unexpected(
        ClientDownloaderError::unknown(fmt::format("invalid asset index id: {}", index->id)));
  }
  const fs::path index_path = game_dir / "assets" / "indexes" / fmt::format("{}.json", index->id);
  // The index job leads, so the list is never empty, even when no object of the index is usable.
  std::vector<DownloadJob> jobs{{index->url, index_path, index->sha1, index->size}};

  auto text = co_await index_text(*index, index_path);
  if (!text) co_return std::unexpected(std::move(text.error()));
  const AssetLayout layout = asset_layout(game_dir, index->id);
  auto objects =
      co_await run_blocking("asset jobs", [&] { return asset_object_jobs(*text, layout); });
  if (!objects) co_return std::unexpected(std::move(objects.error()));
  jobs.insert(jobs.end(), std::make_move_iterator(objects->begin()),
              std::make_move_iterator(objects->end()));
  co_return jobs;
}

}  // namespace fernwick::game::install
