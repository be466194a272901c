#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/curseforge/curseforge_records.h"
#include "content/providers/provider_records.h"
#include "content/providers/store_download.h"
#include "net/http/transfer.h"

namespace fernwick::content::providers::curseforge {

/// The file list of a project ("/mods/{id}/files" with the id as one path segment) with the
/// given query pairs. Throws HttpRequestError carrying `context`.
boost::asio::awaitable<std::vector<CurseForgeFile>> fetch_curseforge_files(
    std::string project_id, net::http::HeaderList query, std::string context);

/// One file of a project ("/mods/{id}/files/{file id}", label "CurseForge mod file").
boost::asio::awaitable<CurseForgeFile> fetch_curseforge_file(std::string project_id,
                                                             std::string file_id);

/// The query of a file list: `pageSize`, then `gameVersion` when given (even empty), then
/// `modLoaderType` when the loader has a number.
net::http::HeaderList files_query(std::string page_size,
                                  const std::optional<std::string>& game_version,
                                  const std::optional<std::string>& loader);

/// The first release (release type 1), else the first file; none for no files.
const CurseForgeFile* pick_file(const std::vector<CurseForgeFile>& files);

/// The SHA-1 the service publishes for the file (algorithm 1), when it does.
std::optional<PublishedDigest> published_digest(const CurseForgeFile& file);

/// The versions as the page lists a modpack's versions, in the same order.
std::vector<ModpackVersionEntry> curseforge_files_to_versions(
    const std::vector<CurseForgeFile>& files);

}  // namespace fernwick::content::providers::curseforge
