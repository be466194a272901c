#include "game/versions/forge_list.h"

namespace fernwick::game::versions {

namespace {

std::string bare_forge_version(std::string_view maven) {
  const size_t first = maven.find('-');
  if (first == std::string_view::npos) return std::string(maven);
  const size_t last = maven.rfind('-');
  if (first == last) return std::string(maven.substr(first + 1));
  return std::string(maven.substr(first + 1, last - first - 1));
}

}  // namespace

std::vector<std::string> forge_version_from_maven(const std::vector<std::string>& maven_versions) {
  std::vector<std::string> bare;
  bare.reserve(maven_versions.size());
  for (const std::string& maven : maven_versions) bare.push_back(bare_forge_version(maven));
  return bare;
}

std::vector<ForgeVersion> build_forge_versions(const ForgeMavenIndex& index,
                                               const ForgeLatestVersionsInfo& promotions) {
  std::vector<ForgeVersion> list;
  list.reserve(index.size());
  for (const auto& [game_version, maven_versions] : index) {
    ForgeVersion entry;
    entry.minecraft_version = game_version;
    if (auto it = promotions.promos.find(game_version + "-recommended");
        it != promotions.promos.end()) {
      entry.recommended = it->second;
    }
    entry.all_versions = forge_version_from_maven(maven_versions);
    if (auto it = promotions.promos.find(game_version + "-latest"); it != promotions.promos.end()) {
      entry.latest = it->second;
    } else if (!entry.all_versions.empty()) {
      entry.latest = entry.all_versions.front();
    }
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace fernwick::game::versions
