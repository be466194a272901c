#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/versions/loader_version_lists.h"

namespace fernwick::game::versions {

/// The Fabric loader builds of a game version, in the service's order, asked of the Fabric meta
/// service under `base` at every call. Fails with the request's HttpRequestError, whose text
/// begins with "Fabric versions".
boost::asio::awaitable<std::vector<LoaderMetaItem>> fetch_fabric_versions(std::string base,
                                                                          std::string game_version);

/// The Quilt loader builds of a game version, newest first ("Quilt versions" in error texts).
boost::asio::awaitable<std::vector<LoaderMetaItem>> fetch_quilt_versions(std::string base,
                                                                         std::string game_version);

}  // namespace fernwick::game::versions
