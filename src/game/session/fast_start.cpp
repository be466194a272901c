/*
 * Completes an installation's launch record with a loader version and, on request, an OptiFine
 * build. resolve_fast_start() settles the loader first and writes each result into the record at
 * once, so a refusal at the OptiFine step can leave the loader version already changed. The lists
 * come from a FastStartLists, whose base class answers with no versions and no builds. An expected
 * failure is returned as a FastStartRefusal with texts for the log and the page.
 */
#include "game/session/fast_start.h"

#include <fmt/format.h>

#include "core/log.h"
#include "game/session/debug_text.h"

namespace fernwick::game::session {
namespace {

namespace asio = boost::asio;

bool usable_with_forge(const versions::OptifineVersion& build) {
  if (!build.forge) return false;
  const auto& forge = *build.forge;
  // The field may be present and still name no Forge version: blank text and text containing "N/A"
  // are both ruled out.
  return forge.find_first_not_of(" \t\r\n") != std::string::npos &&
         forge.find("N/A") == std::string::npos;
}

}  // namespace

asio::awaitable<std::expected<std::optional<std::string>, std::string>>
FastStartLists::loader_version(settings::ModloaderType /*type*/, std::string /*game_version*/) {
  co_return std::optional<std::string>{};
}

FastStartLists& no_fast_start_lists() {
  static FastStartLists none;
  return none;
}

std::optional<versions::OptifineVersion> pick_optifine_version(
    const std::vector<versions::OptifineVersion>& builds, bool forge) {
  std::vector<const versions::OptifineVersion*> candidates;
  for (const auto& build : builds) {
    if (!forge || usable_with_forge(build)) candidates.push_back(&build);
  }
  // Searches from the back, as later entries are preferred: of "a.jar", "b.jar" and
  // "preview_c.jar" it picks "b.jar". Only when all candidates are previews does the last preview
  // win.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (!(*it)->filename.starts_with("preview_")) return **it;
  }
  if (candidates.empty()) return std::nullopt;
  return *candidates.back();
}

// The record and the lists are held by reference across the co_await, so the caller must keep both
// alive until the coroutine has finished.
asio::awaitable<std::expected<void, FastStartRefusal>> resolve_fast_start(
    launch::steps::LaunchInstallation& installation, bool with_optifine, FastStartLists& lists) {
  const auto& game_version = installation.version;
  if (installation.modloader_type) {
    const auto type = *installation.modloader_type;
    const auto name = settings::loader_name(type);
    auto listed = co_await lists.loader_version(type, game_version);
    // Turning an empty Forge answer into an error sends it down the same path as an unreadable
    // list, so an installed Forge is tried before the start is refused. For other loaders an empty
    // answer is accepted and stored.
    if (listed && type == settings::ModloaderType::kForge && listed->value_or("").empty()) {
      listed = std::unexpected(fmt::format("no Forge build is listed for {}", game_version));
    }
    if (listed) {
      installation.modloader_version = *listed;
    } else {
      const auto installed = lists.installed_loader_version(type, game_version);
      if (!installed) {
        co_return std::unexpected(
            FastStartRefusal{fmt::format("Failed to fetch {} versions: {}", name, listed.error()),
                             fmt::format("Не удалось получить список версий {} для {}: {}", name,
                                         game_version, listed.error())});
      }
      log::logger("game").warn("{} version list unavailable ({}); using the installed {}", name,
                               listed.error(), *installed);
      installation.modloader_version = *installed;
    }
  }
  if (!with_optifine) co_return std::expected<void, FastStartRefusal>{};

  // Checked before the OptiFine list is requested, since no build could help with another loader.
  if (installation.modloader_type &&
      *installation.modloader_type != settings::ModloaderType::kForge) {
    const auto loader = settings::loader_name(*installation.modloader_type);
    co_return std::unexpected(FastStartRefusal{
        fmt::format("OptiFine is not supported with {}, aborting fast launch", loader),
        fmt::format(
            "OptiFine несовместим с {}: он работает только с Forge или без загрузчика модов",
            loader)});
  }
  // After the check above a loader can only be Forge, so its presence is enough.
  const bool forge = installation.modloader_type.has_value();
  const auto builds = lists.optifine_versions(game_version);
  if (!builds) {
    co_return std::unexpected(
        FastStartRefusal{fmt::format("Failed to fetch OptiFine versions: {}", builds.error()),
                         fmt::format("Не удалось получить список версий OptiFine для {}: {}",
                                     game_version, builds.error())});
  }
  auto pick = pick_optifine_version(*builds, forge);
  if (!pick) {
    // With Forge, builds may exist of which none names a Forge version, so the text suggests
    // starting without a loader. Without Forge nothing is filtered out, and no pick means an empty
    // list.
    const auto text = forge ? fmt::format(
                                  "OptiFine для {} пока не поддерживает Forge — можно запустить "
                                  "OptiFine без загрузчика модов",
                                  game_version)
                            : fmt::format("OptiFine недоступен для версии {}", game_version);
    co_return std::unexpected(FastStartRefusal{text, text});
  }
  // Logged before the assignment below moves the build out of pick.
  log::logger("game").info("OptiFine resolved: {}_{} (forge: {})", pick->type, pick->patch,
                           debug_text(pick->forge));
  installation.optifine = std::move(*pick);
  co_return std::expected<void, FastStartRefusal>{};
}

}  // namespace fernwick::game::session
