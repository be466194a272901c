/*
 * Fetches Modrinth versions and picks from them. Two coroutines build the address and read the
 * JSON, one for a project's version list and one for a single version. The remaining functions
 * work on the fetched records without any request: choosing a version, then a file of it, then the
 * digest for that file, or listing versions for the page. The choosing functions return pointers
 * into their argument, which must outlive them.
 */
#include "content/providers/modrinth/modrinth_versions.h"

#include "content/providers/modrinth/modrinth_endpoint.h"
#include "content/providers/service_address.h"
#include "net/http/form_encoding.h"

namespace fernwick::content::providers::modrinth {
namespace asio = boost::asio;

namespace {

// Separators go before every item but the first: "fabric" and "quilt" give ["fabric","quilt"], and
// an empty list gives [].
std::string json_array(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + json_string(texts[i]);
  return out + "]";
}

}  // namespace

asio::awaitable<std::vector<ModrinthProjectVersion>> fetch_modrinth_project_versions(
    std::string project_id, std::vector<std::string> loaders,
    std::vector<std::string> game_versions) {
  const std::string address =
      absolute_url(modrinth_base_url() + "/project/" + path_segment(project_id) + "/version");
  net::http::HeaderList query;
  // An empty filter is left out instead of being sent as [], so that it does not restrict the
  // answer.
  if (!loaders.empty()) query.emplace_back("loaders", json_array(loaders));
  if (!game_versions.empty()) query.emplace_back("game_versions", json_array(game_versions));
  co_return co_await modrinth_get_json<std::vector<ModrinthProjectVersion>>(
      address + "?" + net::http::form_urlencode(query));
}

asio::awaitable<ModrinthProjectVersion> fetch_modrinth_version(std::string version_id) {
  co_return co_await modrinth_get_json<ModrinthProjectVersion>(
      absolute_url(modrinth_base_url() + "/version/" + path_segment(version_id)));
}

const ModrinthProjectVersion* choose_version(const std::vector<ModrinthProjectVersion>& versions) {
  for (const auto& version : versions) {
    // Given a beta followed by two releases, this returns the first release, the second element.
    if (version.version_type == "release") return &version;
  }
  // With no release at all, a beta or alpha at the front is taken.
  return versions.empty() ? nullptr : &versions.front();
}

const ModrinthModVersionFile* choose_file(const ModrinthProjectVersion& version) {
  for (const auto& file : version.files) {
    if (file.primary) return &file;
  }
  // The null result must be checked before use, as a version may come without files.
  return version.files.empty() ? nullptr : &version.files.front();
}

std::optional<PublishedDigest> published_digest(const ModrinthModVersionFile& file) {
  // An empty string is what marks a digest as missing, because the members are not optional.
  if (!file.hashes.sha1.empty()) return PublishedDigest{DigestAlgorithm::kSha1, file.hashes.sha1};
  if (!file.hashes.sha512.empty())
    return PublishedDigest{DigestAlgorithm::kSha512, file.hashes.sha512};
  return std::nullopt;
}

std::vector<ModpackVersionEntry> modrinth_versions_to_entries(
    const std::vector<ModrinthProjectVersion>& versions) {
  std::vector<ModpackVersionEntry> entries;
  entries.reserve(versions.size());
  for (const auto& version : versions) {
    // A version without an id and numbered "1.4.0" gets "1.4.0" as its id, so such an id is not
    // one that fetch_modrinth_version can count on.
    entries.push_back({.id = version.id.value_or(version.version_number),
                       .name = version.name,
                       .version_number = version.version_number,
                       .version_type = version.version_type,
                       .game_versions = version.game_versions,
                       .loaders = version.loaders,
                       .date = version.date_published});
  }
  return entries;
}

}  // namespace fernwick::content::providers::modrinth
