#include "game/versions/version_file_fetch.h"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/runtime.h"
#include "game/versions/version_file_reader.h"
#include "net/http/download.h"
#include "net/http/sha1.h"
#include "platform/file_read.h"
#include "serde/error.h"
#include "util/text/utf8.h"

namespace fernwick::game::versions {

namespace {

// The file on disk when it is whole: the list's SHA-1 (when it gives one) and a readable record.
std::optional<MinecraftVersionManifest> usable_local_file(const std::filesystem::path& path,
                                                          const Version& entry) {
  auto bytes = platform::read_file_bytes(path);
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
  auto local =
      co_await run_blocking("read_version_file", [&] { return usable_local_file(path, entry); });
  if (local) co_return std::move(*local);

  const auto failed = [&](std::string_view cause) {
    return std::unexpected(
        VersionsError(fmt::format("Failed to fetch version file {}: {}", entry.id, cause)));
  };
  net::http::DownloadRequest request{.url = entry.url,
                                     .target = path,
                                     .expected_sha1 = entry.sha1.value_or(""),
                                     .size_limit = net::http::kDocumentSizeCap};
  auto downloaded = co_await net::http::download_to_file(client, std::move(request));
  if (!downloaded) co_return failed(downloaded.error().message);
  auto read =
      co_await run_blocking("read_version_file", [&] { return read_version_file_now(path); });
  if (!read) {
    // A file that does not read is not kept: the next use fetches it again.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    co_return failed(read.error().what());
  }
  co_return std::move(*read);
}

}  // namespace fernwick::game::versions
