#include "util/file/file_name.h"

#include <algorithm>
#include <vector>

namespace fernwick::util::file {

void validate_file_name(std::string_view name) {
  const bool invalid = name.empty() || name == "." ||
                       name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
                       name.find("..") != std::string_view::npos;
  if (invalid) throw FileNameError("Invalid filename");
}

bool lies_below(const std::filesystem::path& folder, const std::filesystem::path& path) {
  // A trailing separator leaves an empty last element; it names the folder, not a child.
  auto parts = [](const std::filesystem::path& p) {
    std::vector<std::filesystem::path> out;
    for (const auto& part : p.lexically_normal()) {
      if (!part.empty() && part != ".") out.push_back(part);
    }
    return out;
  };
  const auto base = parts(folder);
  const auto full = parts(path);
  return full.size() > base.size() && std::equal(base.begin(), base.end(), full.begin());
}

std::filesystem::path file_in_folder(const std::filesystem::path& folder, std::string_view name) {
  validate_file_name(name);
  std::filesystem::path joined = folder / std::filesystem::path(name);
  if (!lies_below(folder, joined)) throw FileNameError("Path traversal detected");
  return joined;
}

}  // namespace fernwick::util::file
