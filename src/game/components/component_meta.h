#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/install/library_jobs.h"
#include "net/download/download_job.h"
#include "serde/value.h"

namespace fernwick::game::components {

/// Whether `uid` can name one folder: not empty, not "." or "..", no "/" or "\".
bool is_usable_uid(std::string_view uid);

/// Gives a metadata document the keys a version file needs ("id" from "uid" or `uid`,
/// "mainClass", "time", "releaseTime") and drops the service's own ("formatVersion", "order",
/// "requires", "volatile", "uid"). Present keys keep their values; a document that is not an
/// object stays as it is. Normalising twice changes nothing more.
void normalize_component_meta(serde::Value& document, std::string_view uid);

/// The path of a URL after its host ("https://h/a/b.jar" → "a/b.jar"); nothing for another
/// scheme, no "/" after the host, or nothing after it.
std::optional<std::string> url_path_after_host(std::string_view url);

/// One job per usable library of the document, in order: its artifact's URL, path (or the
/// path of its URL), SHA-1 and size; without an artifact its Maven path below its `url` (or
/// `repository`) with no SHA-1 and size 0. Libraries without a name, with a name of fewer than
/// three parts, with an artifact without "url", or whose path is absolute or holds "..", are
/// skipped.
std::vector<net::download::DownloadJob> component_library_jobs(
    const serde::Value& document, const std::filesystem::path& libraries_dir,
    std::string_view repository = install::kLibrariesHost);

}  // namespace fernwick::game::components
