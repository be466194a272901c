/*
 * Turns a component's metadata document into version-file form and its libraries into download
 * jobs. normalize_component_meta() edits the document in place, while component_library_jobs()
 * only reads it and hands each entry to library_job(), which answers one job or nothing. Neither
 * touches the disk or the network, and an unusable library is left out without an error.
 */
#include "game/components/component_meta.h"

#include <array>

#include "game/install/maven_coordinate.h"
#include "game/java/runtime_plan.h"
#include "util/file/path_inside.h"

namespace fernwick::game::components {

namespace {

constexpr std::string_view kEpoch = "1970-01-01T00:00:00+00:00";

// Null stands for an absent key and for a value that is not text alike. The pointer looks into
// `object`, so use or copy the text before that member changes.
const std::string* text_at(const serde::Value& object, std::string_view key) {
  const auto* value = object.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

/// A JSON integer that is not negative and fits 64 bits.
std::uint64_t size_of(const serde::Value* value) {
  if (value == nullptr || !value->is_number()) return 0;
  const auto& text = value->number_text();
  std::uint64_t size = 0;
  for (const char c : text) {
    // A sign, a fraction or an exponent holds a character that is no digit, so "-5", "1.0" and
    // "1e3" all give 0.
    if (c < '0' || c > '9') return 0;
    const std::uint64_t next = size * 10 + static_cast<std::uint64_t>(c - '0');
    // Unsigned arithmetic wraps on overflow, and dividing back exposes it: for
    // "18446744073709551616" the last step wraps to 0, and 0 / 10 is not 1844674407370955161, so
    // the answer is 0.
    if (next / 10 != size) return 0;
    size = next;
  }
  return size;
}

std::optional<net::download::DownloadJob> library_job(const serde::Value& library,
                                                      const std::filesystem::path& libraries_dir,
                                                      std::string_view repository) {
  const std::string* name = text_at(library, "name");
  if (name == nullptr) return std::nullopt;
  const serde::Value* downloads = library.find("downloads");
  const serde::Value* artifact = downloads != nullptr ? downloads->find("artifact") : nullptr;
  // An artifact object settles the matter: if it proves unusable, the library is dropped, not
  // looked up by its Maven name. Only a missing or non-object artifact falls through to the
  // coordinate below.
  if (artifact != nullptr && artifact->is_object()) {
    const serde::Value* url_value = artifact->find("url");
    if (url_value == nullptr) return std::nullopt;
    // A "url" that is not text counts as empty, and an empty URL has no path to derive, so such an
    // artifact needs its own "path".
    const std::string url = url_value->is_string() ? url_value->as_string() : std::string();
    std::optional<std::string> path;
    if (const std::string* given = text_at(*artifact, "path")) {
      path = *given;
    } else {
      path = url_path_after_host(url);
    }
    // Must come before the join below, since joining an absolute path would replace libraries_dir
    // altogether.
    if (!path || !util::file::stays_inside(*path)) return std::nullopt;
    const std::string* sha1 = text_at(*artifact, "sha1");
    return net::download::DownloadJob{url, libraries_dir / *path, sha1 ? *sha1 : std::string(),
                                      size_of(artifact->find("size"))};
  }
  const auto coordinate = install::parse_library_name(*name);
  if (!coordinate) return std::nullopt;
  const std::string relative = install::maven_relative_path(*coordinate);
  if (!util::file::stays_inside(relative)) return std::nullopt;
  const std::string* own_base = text_at(library, "url");
  const std::string_view base = own_base ? std::string_view(*own_base) : repository;
  return net::download::DownloadJob{install::join_repository_url(base, relative),
                                    libraries_dir / relative, "", 0};
}

}  // namespace

bool is_usable_uid(std::string_view uid) {
  return !uid.empty() && uid != "." && uid != ".." &&
         uid.find_first_of("/\\") == std::string_view::npos;
}

void normalize_component_meta(serde::Value& document, std::string_view uid) {
  if (!document.is_object()) return;
  // "id" has to be filled while "uid" is still there, because the last step removes "uid".
  if (document.find("id") == nullptr) {
    const std::string* own = text_at(document, "uid");
    document.set("id", own ? *own : std::string(uid));
  }
  if (document.find("mainClass") == nullptr) document.set("mainClass", "");
  // "time" borrows from "releaseTime", so it is settled first. With neither key present both
  // become kEpoch; with only "releaseTime" as text, "time" gets a copy of it.
  if (document.find("time") == nullptr) {
    const std::string* released = text_at(document, "releaseTime");
    document.set("time", released ? *released : std::string(kEpoch));
  }
  if (document.find("releaseTime") == nullptr) document.set("releaseTime", kEpoch);
  static constexpr std::array<std::string_view, 5> kServiceKeys = {"formatVersion", "order",
                                                                   "requires", "volatile", "uid"};
  std::erase_if(document.as_object(), [](const serde::Value::Member& member) {
    return std::ranges::find(kServiceKeys, member.key) != kServiceKeys.end();
  });
}

std::optional<std::string> url_path_after_host(std::string_view url) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!url.starts_with(scheme)) continue;
    const auto rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size()) return std::nullopt;
    return std::string(rest.substr(slash + 1));
  }
  return std::nullopt;
}

std::vector<net::download::DownloadJob> component_library_jobs(
    const serde::Value& document, const std::filesystem::path& libraries_dir,
    std::string_view repository) {
  std::vector<net::download::DownloadJob> jobs;
  const serde::Value* libraries = document.find("libraries");
  if (libraries == nullptr || !libraries->is_array()) return jobs;
  for (const auto& library : libraries->as_array()) {
    if (!library.is_object()) continue;
    if (auto job = library_job(library, libraries_dir, repository)) jobs.push_back(std::move(*job));
  }
  return jobs;
}

}  // namespace fernwick::game::components
