/*
 * Puts a launcher source on top of an instance reader, which knows one launcher's folder layout.
 * Layout questions go straight to the reader; the directory walk, the guessing of a root and the
 * check of an id are done here. Listing, counting and importing by id start from the reader's
 * instances folder under the given root. The walk and the import are free functions that take the
 * reader as an argument.
 */
#include "import/sources/reader_source.h"

#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "import/instance/import_error.h"
#include "import/instance/import_progress.h"

namespace fernwick::import::sources {
namespace fs = std::filesystem;
namespace {

spdlog::logger& logger() { return log::logger("installation::import::source"); }

// The error code form answers false for a missing or unreadable path instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// One plain component: not empty, not "." or "..", no separator, root or drive.
bool is_single_component(std::string_view id) {
  // The explicit length of 3 keeps the NUL character in the searched set. The last test rejects
  // drive forms such as "C:" or "C:x", and with them any name whose second character is a colon.
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         !(id.size() >= 2 && id[1] == ':');
}

}  // namespace

std::vector<fs::path> list_instance_dirs(const installation::InstanceReader& reader,
                                         const fs::path& root) {
  const fs::path instances = reader.instances_dir(root);
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(instances, ec);
  if (ec) {
    logger().warn("Failed to read instances directory {}: {}", instances.string(), ec.message());
    return folders;
  }
  // A failed step ends the walk, and the folders found so far are still returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    // The entry has its own error code, so one unreadable entry is skipped without ending the
    // walk.
    if (it->is_directory(entry_ec) && reader.is_instance_dir(it->path()))
      folders.push_back(it->path());
  }
  return folders;
}

installation::ImportedInstallation import_instance(const installation::InstanceReader& reader,
                                                   const fs::path& root, const fs::path& folder,
                                                   const installation::ImportContext& context,
                                                   bool move_files) {
  const auto read = reader.read_instance(root, folder);
  if (!read)
    throw instance::ImportError(fmt::format("Failed to parse instance: {}", folder.string()));
  // The callback holds references to this call's arguments, so it must run before the call
  // returns.
  return installation::create_installation_from_instance(
      context, reader.to_installation(*read), *read,
      [&](const installations::registry::Installation& made,
          const installation::ImportTarget& target) { reader.after_import(made, folder, target); },
      {.move_files = move_files, .links_within = {root}});
}

std::vector<fs::path> ReaderSource::candidate_roots(const std::vector<fs::path>& base_dirs) const {
  return reader_.candidate_roots(base_dirs);
}

bool ReaderSource::looks_like_root(const fs::path& folder) const {
  return reader_.looks_like_root(folder);
}

// The first match wins: the format's hint, the folder itself, a folder holding instances, then a
// single instance. With instances in R/instances, both R/instances and R/instances/A lead to R.
std::optional<fs::path> ReaderSource::resolve_root(const fs::path& folder) const {
  if (auto hinted = reader_.root_hint(folder)) return hinted;
  if (reader_.looks_like_root(folder)) return folder;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (!ec && folder.has_parent_path()) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code entry_ec;
      if (it->is_directory(entry_ec) && reader_.is_instance_dir(it->path()))
        return folder.parent_path();
    }
  }
  // Two levels up must exist: a relative "A" or "instances/A" gives nothing here.
  if (is_folder(folder) && reader_.is_instance_dir(folder) && folder.has_parent_path() &&
      folder.parent_path().has_parent_path()) {
    return folder.parent_path().parent_path();
  }
  return std::nullopt;
}

std::vector<instance::ImportableInstance> ReaderSource::scan_instances(const fs::path& root) const {
  const std::vector<fs::path> folders = list_instance_dirs(reader_, root);
  auto read = reader_.read_instances(root, folders);
  std::vector<instance::ImportableInstance> instances;
  // Results pair with folders by position; the double bound guards against a shorter result list.
  for (std::size_t i = 0; i < folders.size() && i < read.size(); ++i) {
    if (!read[i]) {
      logger().warn("Failed to parse instance: {}", folders[i].string());
      continue;
    }
    instances.push_back(std::move(read[i]->listed));
  }
  sort_by_name(instances);
  return instances;
}

// Can exceed the length of scan_instances, since folders that fail to parse are counted too.
std::uint32_t ReaderSource::count_instances(const fs::path& root) const {
  return instance::capped_count(list_instance_dirs(reader_, root).size());
}

installation::ImportedInstallation ReaderSource::import_by_id(
    const fs::path& root, std::string_view id, const installation::ImportContext& context) const {
  // Must come before the join below, where ".." or an absolute path would leave the instances
  // folder.
  if (!is_single_component(id))
    throw instance::ImportError(fmt::format("Invalid instance id: {}", id));
  return import_instance(reader_, root, reader_.instances_dir(root) / std::string(id), context,
                         false);
}

bool ReaderSource::is_unsupported(const std::vector<fs::path>& base_dirs) const {
  return reader_.is_unsupported(base_dirs);
}

}  // namespace fernwick::import::sources
