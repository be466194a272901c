#pragma once

#include <expected>
#include <filesystem>

#include <boost/asio/awaitable.hpp>

#include "game/versions/game_version_list.h"
#include "game/versions/version_file.h"
#include "game/versions/versions_error.h"
#include "net/http/http_client.h"

namespace fernwick::game::versions {

/// The version file of a game version from the list: versions/<id>/<id>.json under `game_dir`
/// when it is there, reads, and has the SHA-1 the list gives; otherwise fetched again from the
/// list's URL (the request "Version manifest", tried twice a second apart; checked against that
/// SHA-1, read, written through a temporary file). An answer outside 200-299, with another SHA-1
/// or that does not read is never kept. Fails with the request's text ("Version manifest ...")
/// or the reason the answer was refused.
boost::asio::awaitable<std::expected<MinecraftVersionManifest, VersionsError>>
load_or_fetch_version_file(net::http::HttpClient client, Version entry,
                           std::filesystem::path game_dir);

}  // namespace fernwick::game::versions
