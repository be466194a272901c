/*
 * Fetches a project's files and turns them into what installs, update checks and version lists
 * need. The fetchers build on the shared request options, files_query() narrows a listing, and
 * pick_file() and published_digest() choose from the records that come back. Ids go into the
 * address as single path segments.
 */
#include "content/providers/curseforge/curseforge_files.h"

#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_search.h"
#include "content/providers/service_address.h"
#include "net/http/request.h"
#include "util/text/unicode_case.h"

namespace fernwick::content::providers::curseforge {
namespace asio = boost::asio;

asio::awaitable<std::vector<CurseForgeFile>> fetch_curseforge_files(std::string project_id,
                                                                    net::http::HeaderList query,
                                                                    std::string context) {
  auto options = curseforge_request_options("/mods/" + path_segment(project_id) + "/files",
                                            std::move(context));
  options.with_query(query);
  // Only this one page is read and its pagination is dropped, so pageSize bounds how many files
  // the callers can choose from.
  auto answer = co_await net::http::request_json<CurseForgeFilesResponse>(std::move(options));
  co_return std::move(answer.data);
}

asio::awaitable<CurseForgeFile> fetch_curseforge_file(std::string project_id, std::string file_id) {
  auto options = curseforge_request_options(
      "/mods/" + path_segment(project_id) + "/files/" + path_segment(file_id),
      "CurseForge mod file");
  auto answer = co_await net::http::request_json<CurseForgeFileResponse>(std::move(options));
  co_return std::move(answer.data);
}

net::http::HeaderList files_query(std::string page_size,
                                  const std::optional<std::string>& game_version,
                                  const std::optional<std::string>& loader) {
  net::http::HeaderList query{{"pageSize", std::move(page_size)}};
  if (game_version) query.emplace_back("gameVersion", *game_version);
  if (auto type = curseforge_loader_type(loader)) query.emplace_back("modLoaderType", *type);
  return query;
}

// The result points into `files`, so the vector must outlive it. Release types 2, 1, 1 give the
// second file; 2, 3 give the first.
const CurseForgeFile* pick_file(const std::vector<CurseForgeFile>& files) {
  for (const auto& file : files) {
    if (file.release_type == 1) return &file;
  }
  return files.empty() ? nullptr : &files.front();
}

std::optional<PublishedDigest> published_digest(const CurseForgeFile& file) {
  if (!file.hashes) return std::nullopt;
  for (const auto& hash : *file.hashes) {
    // An entry with an empty value is passed over, and the search goes on to the next hash.
    if (hash.algo == 1 && !hash.value.empty())
      return PublishedDigest{DigestAlgorithm::kSha1, hash.value};
  }
  return std::nullopt;
}

std::vector<ModpackVersionEntry> curseforge_files_to_versions(
    const std::vector<CurseForgeFile>& files) {
  std::vector<ModpackVersionEntry> entries;
  entries.reserve(files.size());
  for (const auto& file : files) {
    ModpackVersionEntry entry{.id = std::to_string(file.id),
                              .name = file.display_name.value_or(file.file_name)};
    entry.version_number = entry.name;
    // Any number other than 1 and 2 counts as alpha.
    entry.version_type = file.release_type == 1   ? "release"
                         : file.release_type == 2 ? "beta"
                                                  : "alpha";
    for (const auto& version : file.game_versions) {
      // One list mixes game versions with other labels, so the first character sorts them:
      // "1.20.1" is a game version, "Fabric" becomes the loader "fabric", and a word such as
      // "Client" lands among the loaders too. The empty test must come first, as front() on an
      // empty string is undefined.
      if (!version.empty() && version.front() >= '0' && version.front() <= '9') {
        entry.game_versions.push_back(version);
      } else {
        entry.loaders.push_back(util::text::unicode_lower(version));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace fernwick::content::providers::curseforge
