#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modrinth/modrinth_records.h"
#include "content/providers/provider_records.h"
#include "content/providers/store_download.h"

namespace fernwick::content::providers::modrinth {

/// The published versions of a project in the service's order, narrowed to the loaders and the
/// game versions given (an empty list asks for all). The URL is the base, "/project/", the id
/// as one path segment, "/version" and a query that is never missing ("?" alone without
/// filters); each filter is sent as a JSON array of strings. Throws ProviderError
/// "Invalid URL: {}" or HttpRequestError.
boost::asio::awaitable<std::vector<ModrinthProjectVersion>> fetch_modrinth_project_versions(
    std::string project_id, std::vector<std::string> loaders,
    std::vector<std::string> game_versions);

/// One version by its id. Throws ProviderError "Invalid URL: {}" or HttpRequestError.
boost::asio::awaitable<ModrinthProjectVersion> fetch_modrinth_version(std::string version_id);

/// The first release in the service's order, else the first version; none for no versions.
const ModrinthProjectVersion* choose_version(const std::vector<ModrinthProjectVersion>& versions);

/// The first primary file, else the first file; none for no files.
const ModrinthModVersionFile* choose_file(const ModrinthProjectVersion& version);

/// The digest to check a file against: its SHA-1, else its SHA-512; none when it has neither.
std::optional<PublishedDigest> published_digest(const ModrinthModVersionFile& file);

/// The versions as the page lists a modpack's versions, in the same order; a version without an
/// id is listed under its version number.
std::vector<ModpackVersionEntry> modrinth_versions_to_entries(
    const std::vector<ModrinthProjectVersion>& versions);

}  // namespace fernwick::content::providers::modrinth
