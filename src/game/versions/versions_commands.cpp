/*
 * Answers the launcher's commands about game and loader versions and lists them in a table under
 * their names. Commands for the game list, Forge, OptiFine, NeoForge and loader support draw on
 * the currently published repository and fail with an error while there is none. Fabric and Quilt
 * builds are requested from their services at call time instead, with the locally installed builds
 * as the fallback, so those two commands do not need a published repository.
 */
#include "game/versions/versions_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/ranges.h>

#include "command/frame.h"
#include "core/runtime.h"
#include "game/versions/loader_meta_client.h"
#include "game/versions/version_list_log.h"
#include "game/versions/version_lookups.h"
#include "game/versions/versions_error.h"
#include "net/http/http_error.h"
#include "settings/endpoints.h"
#include "settings/loader_type.h"
#include "settings/loader_version.h"

namespace fernwick::game::versions {
namespace {

/// The game version a command is about.
struct GameVersionArgs {
  std::string version;
};

}  // namespace
}  // namespace fernwick::game::versions

// The specialization has to be declared outside the `versions` namespace, so that namespace is
// closed above and reopened below. It stands before the command table, where the argument type is
// put to use.
template <>
struct fernwick::serde::Record<fernwick::game::versions::GameVersionArgs> {
  static constexpr std::string_view name = "GameVersionArgs";
  static constexpr auto fields =
      std::tuple{field("version", &fernwick::game::versions::GameVersionArgs::version)};
};

namespace fernwick::game::versions {
namespace {

namespace asio = boost::asio;

// Throws instead of returning null, so callers dereference the result without a check. The shared
// pointer keeps this repository alive while it is being read, even if another one is published
// meanwhile.
std::shared_ptr<const VersionsRepository> snapshot() {
  auto repository = current_versions_repository();
  if (!repository) throw VersionsError(std::string(kRepositoryNotInitialized));
  return repository;
}

asio::awaitable<std::vector<Version>> get_minecraft_versions() {
  // The temporary pointer lasts until the end of the full expression, long enough for the list to
  // be copied into the result.
  co_return snapshot()->minecraft_versions.versions;
}

asio::awaitable<std::optional<Version>> get_minecraft_version(GameVersionArgs args) {
  // Held in a variable because `find` returns a pointer into the repository, which is still read
  // on the last line. An unknown version gives nullopt, not an error.
  const auto repository = snapshot();
  const Version* found = repository->minecraft_versions.find(args.version);
  co_return found ? std::optional<Version>(*found) : std::nullopt;
}

asio::awaitable<std::string> get_minecraft_latest_version() {
  co_return snapshot()->minecraft_versions.latest.release;
}

asio::awaitable<ModloaderSupport> get_modloader_support() {
  // Computed afresh on each call from the snapshot; the result is not stored.
  co_return modloader_support(*snapshot());
}

asio::awaitable<ForgeVersion> get_forge_versions(GameVersionArgs args) {
  co_return forge_versions_for(*snapshot(), args.version);
}

asio::awaitable<std::vector<OptifineVersion>> get_optifine_versions(GameVersionArgs args) {
  co_return optifine_versions_for(*snapshot(), args.version);
}

asio::awaitable<std::vector<std::string>> get_neoforge_versions(GameVersionArgs args) {
  co_return neoforge_versions_for(snapshot()->neoforge_versions, args.version);
}

std::vector<std::string> loader_versions(const std::vector<LoaderMetaItem>& items) {
  std::vector<std::string> versions;
  versions.reserve(items.size());
  for (const LoaderMetaItem& item : items) versions.push_back(item.loader.version);
  return versions;
}

/// The loader builds its service lists for `game_version`; when the service cannot be reached
/// or answers an error, the builds installed for that game version, newest first, and a warning
/// that names the request's error. With none installed, the request's error.
asio::awaitable<std::vector<std::string>> listed_or_installed(
    asio::awaitable<std::vector<LoaderMetaItem>> fetching, std::string game_version,
    settings::ModloaderType type) {
  std::optional<net::http::HttpRequestError> failure;
  try {
    // A successful answer is passed on as it is, even an empty one; just a request error leads to
    // the installed builds.
    co_return loader_versions(co_await std::move(fetching));
  } catch (const net::http::HttpRequestError& error) {
    // `co_await` is not allowed inside a catch handler, so the error is kept and the fallback runs
    // after the block.
    failure = error;
  }
  // `game_version` belongs to this coroutine's frame, which outlasts the awaited work, so
  // capturing it by reference is sound.
  auto listing = run_blocking("installed loader versions", [&game_version, type] {
    return settings::installed_loader_versions(game_version, type);
  });
  std::vector<std::string> installed = co_await std::move(listing);
  // `failure` is set whenever this line is reached: success has returned above, and other
  // exception types have left the function.
  if (installed.empty()) throw *failure;
  sort_newest_first(installed,
                    [](const std::string& version) { return std::string_view(version); });
  version_list_log().warn("{}; answering the {} versions installed for {}: {}", failure->what(),
                          settings::loader_name(type), game_version, fmt::join(installed, ", "));
  co_return installed;
}

asio::awaitable<std::vector<std::string>> get_fabric_versions(GameVersionArgs args) {
  // Created in a statement of its own, before `args.version` is moved. Inside one call the order
  // of argument evaluation is unspecified, so the fetch could be given an emptied string.
  auto fetching = fetch_fabric_versions(settings::fabric_meta_base_url(), args.version);
  co_return co_await listed_or_installed(std::move(fetching), std::move(args.version),
                                         settings::ModloaderType::kFabric);
}

asio::awaitable<std::vector<std::string>> get_quilt_versions(GameVersionArgs args) {
  // Built ahead of the move for the same reason as in `get_fabric_versions`.
  auto fetching = fetch_quilt_versions(settings::quilt_meta_base_url(), args.version);
  co_return co_await listed_or_installed(std::move(fetching), std::move(args.version),
                                         settings::ModloaderType::kQuilt);
}

}  // namespace

// Callers find a command by its text, which is separate from the function's name, so renaming a
// function here does not change the command. A new command must be added to this table to be
// offered.
command::CommandTable versions_commands() {
  return {
      command::task_command("get_minecraft_versions", &get_minecraft_versions),
      command::task_command("get_minecraft_version", &get_minecraft_version),
      command::task_command("get_minecraft_latest_version", &get_minecraft_latest_version),
      command::task_command("get_modloader_support", &get_modloader_support),
      command::task_command("get_forge_versions", &get_forge_versions),
      command::task_command("get_optifine_versions", &get_optifine_versions),
      command::task_command("get_neoforge_versions", &get_neoforge_versions),
      command::task_command("get_fabric_versions", &get_fabric_versions),
      command::task_command("get_quilt_versions", &get_quilt_versions),
  };
}

}  // namespace fernwick::game::versions
