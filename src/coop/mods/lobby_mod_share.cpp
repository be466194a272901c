/*
 * Works out what an installation can offer a lobby and what it lacks to match one.
 * build_lobby_mod_share scans three content folders and flattens the results into one list, in
 * which `kind` tells the entries apart. missing_lobby_entries compares two such lists by source,
 * project and version.
 */
#include "coop/mods/lobby_mod_share.h"

#include <algorithm>

#include "installations/content/content_kind.h"
#include "installations/content/content_origin.h"
#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::coop::mods {
namespace {

namespace content = installations::content;
namespace text = util::text;

void append_shareable(std::vector<api::ModRef>& out, const content::LobbyContentLists& lists,
                      api::ContentKind kind) {
  for (const auto& file : lists.shareable) {
    out.push_back({file.source, file.project_id, file.version_id, file.file_name, file.name, kind});
  }
}

// Version " 1.0-Beta " matches "1.0-beta", but project "Abc" does not match "abc", since project
// ids are compared exactly.
bool same_entry(const api::ModRef& a, const api::ModRef& b) {
  return text::unicode_lower(a.source) == text::unicode_lower(b.source) &&
         a.project_id == b.project_id &&
         text::equals_ascii_ci(text::trim_unicode_whitespace(a.version_id),
                               text::trim_unicode_whitespace(b.version_id));
}

}  // namespace

LobbyModShare build_lobby_mod_share(const std::filesystem::path& game_dir) {
  auto mods = content::list_content_for_lobby(game_dir / "mods", content::kMods);
  const auto packs =
      content::list_content_for_lobby(game_dir / "resourcepacks", content::kResourcePacks);
  const auto shaders =
      content::list_content_for_lobby(game_dir / "shaderpacks", content::kShaderPacks);
  LobbyModShare share;
  append_shareable(share.mods, mods, api::ContentKind::kMod);
  append_shareable(share.mods, packs, api::ContentKind::kResourcePack);
  append_shareable(share.mods, shaders, api::ContentKind::kShader);
  // Only the mods' unshareable names are passed on; those of packs and shaders are dropped. The
  // move is why `mods` is not const.
  share.local_only = std::move(mods.local_only);
  return share;
}

std::vector<api::ModRef> missing_lobby_entries(const std::vector<api::ModRef>& lobby,
                                               const std::vector<api::ModRef>& local) {
  std::vector<api::ModRef> missing;
  // Each lobby entry is checked on its own, so a missing entry listed twice is returned twice.
  for (const auto& entry : lobby) {
    const bool present = std::ranges::any_of(
        local, [&](const api::ModRef& have) { return same_entry(entry, have); });
    if (!present) missing.push_back(entry);
  }
  return missing;
}

}  // namespace fernwick::coop::mods
