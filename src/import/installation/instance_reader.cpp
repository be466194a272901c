/*
 * Supplies the default behaviour of the instance formats, so that a reader overrides only what its
 * format does differently. The defaults build on the functions each format must provide: the root
 * test asks instances_dir, and the batch read calls read_instance.
 */
#include "import/installation/instance_reader.h"

#include <system_error>

#include "import/installation/instance_conversion.h"

namespace fernwick::import::installation {
namespace fs = std::filesystem;

// With the error code, a missing or unreadable folder answers false instead of throwing.
bool InstanceReader::looks_like_root(const fs::path& folder) const {
  std::error_code ec;
  return fs::is_directory(instances_dir(folder), ec);
}

std::optional<fs::path> InstanceReader::root_hint(const fs::path& /*folder*/) const {
  return std::nullopt;
}

std::vector<std::optional<instance::ImportedInstance>> InstanceReader::read_instances(
    const fs::path& root, const std::vector<fs::path>& folders) const {
  std::vector<std::optional<instance::ImportedInstance>> read;
  read.reserve(folders.size());
  // An unreadable instance stays in the list as an empty entry, so result i belongs to folder i.
  for (const fs::path& folder : folders) read.push_back(read_instance(root, folder));
  return read;
}

installations::registry::Installation InstanceReader::to_installation(
    const instance::ImportedInstance& instance) const {
  return instance_to_installation(instance);
}

void InstanceReader::after_import(const installations::registry::Installation& /*installation*/,
                                  const fs::path& /*instance_folder*/,
                                  const ImportTarget& /*target*/) const {}

bool InstanceReader::is_unsupported(const std::vector<fs::path>& /*base_dirs*/) const {
  return false;
}

std::vector<fs::path> names_below(const std::vector<fs::path>& base_dirs,
                                  std::initializer_list<std::string_view> names) {
  std::vector<fs::path> roots;
  // Bases A and B with names x and y give A/x, A/y, B/x, B/y; nothing is checked for existence.
  for (const fs::path& base : base_dirs) {
    for (const std::string_view name : names) roots.push_back(base / name);
  }
  return roots;
}

}  // namespace fernwick::import::installation
