/*
 * Builds installations and their seeded mod folders for lobby tests. The free functions make plain
 * values whose ids follow fixed patterns, while SeededInstallations writes content below a
 * temporary folder and keeps the matching list. Its callbacks read that list and folder when
 * called, so later additions are visible too.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../mods/seeded_content.h"
#include "coop/lobby/lobby_candidates.h"

namespace fernwick::coop::seeded {

using installations::registry::Installation;
using installations::registry::LinkedModpack;
using installations::registry::Modloader;
using settings::ModloaderType;

// Follows the same pattern as add(), so a lobby entry for "sodium" matches a seeded mod: version
// "sodium-v", file "sodium.jar".
inline api::ModRef lobby_mod(std::string project) {
  return {"modrinth", project, project + "-v", project + ".jar", project, api::ContentKind::kMod};
}

inline Installation installation(std::string id, std::string version,
                                 std::optional<ModloaderType> loader = std::nullopt) {
  Installation made;
  made.id = std::move(id);
  made.name = made.id;
  made.version = std::move(version);
  if (loader) made.modloader = Modloader{*loader, "0.15.0"};
  return made;
}

inline LinkedModpack pack(std::string source, std::string project, std::string version) {
  LinkedModpack linked;
  linked.source = std::move(source);
  linked.project_id = std::move(project);
  linked.version_id = std::move(version);
  linked.name = "Pack";
  return linked;
}

// The user's installations, each with a game directory seeded with the mods it holds.
struct SeededInstallations {
  void add(Installation made, const std::vector<std::string>& mod_projects = {}) {
    std::vector<SeededFile> files;
    for (const auto& project : mod_projects) {
      files.push_back({project + ".jar", "modrinth", project, project + "-v", project});
    }
    // Reads made.id, so it has to come before the move into the list. Without mods the cache file
    // is still written, holding an empty object.
    seed_content(root / made.id / "mods", ".mod_cache.json", files);
    list.push_back(std::move(made));
  }
  // The callbacks capture this, so the object must stay in place and outlive the returned value.
  lobby::LobbyInstallations installations() {
    return {[this] { return list; },
            [this](const std::string& id) -> std::optional<Installation> {
              for (const auto& i : list) {
                if (i.id == id) return i;
              }
              return std::nullopt;
            },
            [this](const Installation& i) { return root / i.id; }};
  }
  fernwick::test::TempFolder root;
  std::vector<Installation> list;
};

}  // namespace fernwick::coop::seeded
