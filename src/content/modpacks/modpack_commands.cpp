/*
 * Exposes the modpack operations as commands. The argument structs have serde Records with the
 * names the page sends, and the table at the end ties a command name to a coroutine taking such a
 * struct. Install, plan, update and reinstall run through with_cancellation, which registers a
 * token under an id for as long as they run. The update checks scan one content folder off the
 * runtime's workers and then pass the entries to check_content_updates. The longer operations are
 * carried out by functions such as install_modpack_impl, which get their services from
 * process_modpack_context().
 */
#include "content/modpacks/modpack_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "cancellation/cancellation_registry.h"
#include "command/frame.h"
#include "content/modpacks/modpack_error.h"
#include "content/modpacks/modpack_install.h"
#include "content/modpacks/modpack_update.h"
#include "content/modpacks/update_checks.h"
#include "content/providers/curseforge/curseforge_files.h"
#include "content/providers/modrinth/modrinth_versions.h"
#include "content/search/provider_for_source.h"
#include "core/runtime.h"
#include "installations/content/archive_opener.h"
#include "installations/content/content_entries.h"
#include "installations/registry/installation.h"
#include "installations/registry/installation_dirs.h"

namespace fernwick::content::modpacks {

struct ModpackVersionsArgs {
  std::string source;
  std::string modpack_id;
};

// Shared by plan_modpack_update and reinstall_modpack; an absent version_id is handed on as it is.
struct PlanArgs {
  std::string id;
  std::optional<std::string> version_id;
};

struct UpdateArgs {
  std::string id;
  std::optional<std::string> version_id;
  bool backup_saves = false;
};

// Carries just an installation id, so the three update checks use it as their argument type too.
struct UnlinkArgs {
  std::string id;
};

/// A content kind whose updates are checked, and the progress id's middle part.
struct CheckedKind {
  // The constants below are constexpr, so this reference has to name an object with static storage
  // duration.
  const installations::content::ContentKind& kind;
  std::string_view progress;
  // When true, the check is given the name of the installation's mod loader; when false, it gets
  // no loader.
  bool with_loader;
};
// These constants serve as reference template arguments of check_updates, which requires objects
// with static storage duration; a local CheckedKind would not compile there.
inline constexpr CheckedKind kCheckedMods{installations::content::kMods, "mods", true};
inline constexpr CheckedKind kCheckedPacks{installations::content::kResourcePacks, "resourcepacks",
                                           false};
inline constexpr CheckedKind kCheckedShaders{installations::content::kShaderPacks, "shaders",
                                             false};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ModpackVersionsArgs> {
  using T = fernwick::content::modpacks::ModpackVersionsArgs;
  static constexpr std::string_view name = "ModpackVersionsArgs";
  // The strings are the keys the page sends, so they can differ from the member names; renaming a
  // member leaves the page untouched, renaming a key does not.
  static constexpr auto fields =
      std::tuple{field("source", &T::source), field("modpackId", &T::modpack_id)};
};

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::PlanArgs> {
  using T = fernwick::content::modpacks::PlanArgs;
  static constexpr std::string_view name = "PlanArgs";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("versionId", &T::version_id)};
};

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::UpdateArgs> {
  using T = fernwick::content::modpacks::UpdateArgs;
  static constexpr std::string_view name = "UpdateArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("versionId", &T::version_id),
                                            field("backupSaves", &T::backup_saves)};
};

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::UnlinkArgs> {
  using T = fernwick::content::modpacks::UnlinkArgs;
  static constexpr std::string_view name = "UnlinkArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id)};
};

// The page names the install's arguments in camelCase.
template <>
struct fernwick::serde::Record<fernwick::content::modpacks::InstallModpackRequest> {
  using T = fernwick::content::modpacks::InstallModpackRequest;
  static constexpr std::string_view name = "InstallModpackArgs";
  static constexpr auto fields = std::tuple{field("source", &T::source),
                                            field("modpackId", &T::modpack_id),
                                            field("modpackName", &T::modpack_name),
                                            field("iconUrl", &T::icon_url),
                                            field("websiteUrl", &T::website_url),
                                            field("author", &T::author),
                                            field("versionId", &T::version_id),
                                            field("installationName", &T::installation_name)};
};

namespace fernwick::content::modpacks {
namespace {
namespace asio = boost::asio;

// Runs `work` with a cancellation token registered under `operation_id`, removed on every path.
template <class T, class Work>
asio::awaitable<T> with_cancellation(std::string operation_id, Work work) {
  // Registered before the work is started, so the id is known to the registry from the first step
  // on.
  const auto token = cancellation::register_cancellation(operation_id);
  std::optional<T> answer;
  std::exception_ptr failure;
  try {
    // Calling work inside the try also covers an exception thrown while it is still building its
    // awaitable.
    auto working = work(token);
    answer = co_await std::move(working);
  } catch (...) {
    // The exception is kept instead of being rethrown here, so that success and failure both pass
    // through the one unregister call below.
    failure = std::current_exception();
  }
  cancellation::unregister_cancellation(operation_id, token);
  if (failure) std::rethrow_exception(failure);
  // With no failure recorded, the co_await above has finished and filled answer, so the
  // dereference holds.
  co_return std::move(*answer);
}

// The two providers list versions in their own shapes, and each branch converts its listing to the
// common entry type. The source is compared exactly: "modrinth" matches, while "Modrinth" falls
// through both tests and throws "Unknown source: Modrinth".
asio::awaitable<std::vector<providers::ModpackVersionEntry>> get_modpack_versions(
    ModpackVersionsArgs args) {
  if (args.source == "modrinth") {
    auto listing = providers::modrinth::fetch_modrinth_project_versions(args.modpack_id, {}, {});
    co_return providers::modrinth::modrinth_versions_to_entries(co_await std::move(listing));
  }
  if (args.source == "curseforge") {
    auto listing = providers::curseforge::fetch_curseforge_files(args.modpack_id, {},
                                                                 "CurseForge modpack files");
    co_return providers::curseforge::curseforge_files_to_versions(co_await std::move(listing));
  }
  throw ModpackError(fmt::format("Unknown source: {}", args.source));
}

asio::awaitable<ModpackUpdatePlan> plan_update(PlanArgs args) {
  // A separate copy is moved into with_cancellation because the lambda still reads args.id; moving
  // args.id itself could leave the plan with an empty id.
  auto id = args.id;
  // The lambda holds args by reference. That works because args lives in this coroutine's frame,
  // which stays suspended until the plan is finished.
  co_return co_await with_cancellation<ModpackUpdatePlan>(
      std::move(id), [&](cancellation::CancelToken token) {
        return plan_modpack_update(args.id, args.version_id, token, process_modpack_context());
      });
}

// The common path of update and reinstall. The token is registered under the installation's id,
// the same id plan_update uses, so a plan and a transaction of one installation share a
// cancellation id.
asio::awaitable<installations::registry::Installation> transaction(UpdateArgs args) {
  auto id = args.id;
  co_return co_await with_cancellation<installations::registry::Installation>(
      std::move(id), [&](cancellation::CancelToken token) {
        return run_modpack_transaction(args.id, args.version_id, args.backup_saves, token,
                                       process_modpack_context());
      });
}

asio::awaitable<installations::registry::Installation> apply_update(UpdateArgs args) {
  co_return co_await transaction(std::move(args));
}

asio::awaitable<installations::registry::Installation> reinstall(PlanArgs args) {
  // Filled in member order: id, version_id, backup_saves. The final false means that a reinstall
  // does not ask for a backup of the saves.
  UpdateArgs update{std::move(args.id), std::move(args.version_id), false};
  co_return co_await transaction(std::move(update));
}

asio::awaitable<void> unlink(UnlinkArgs args) {
  // The task reads args by reference; awaiting it below keeps this frame, and so args, alive until
  // the task has ended.
  auto unlinking = run_blocking("unlink_modpack", [&] {
    unlink_modpack_impl(installations::registry::INSTALLATION_SERVICE.get(), args.id);
  });
  co_await std::move(unlinking);
}

// The kind is a template argument rather than a parameter, so each instantiation is an ordinary
// function whose address fits the command table.
template <const CheckedKind& kChecked>
asio::awaitable<std::vector<ContentUpdate>> check_updates(UnlinkArgs args) {
  auto& service = installations::registry::INSTALLATION_SERVICE.get();
  // Tested before the lookup, so that a service which has not loaded yet is not reported as an
  // unknown installation.
  if (!service.is_loaded()) throw ModpackError("Not initialized");
  const auto installation = service.find(args.id);
  if (!installation) throw ModpackError("Installation not found");
  const auto folder =
      installations::registry::installation_game_dir(*installation, service.context()) /
      kChecked.kind.folder;
  // The folder is captured by value, so the task has its own copy of the path.
  auto listing = run_blocking("check updates", [folder] {
    try {
      // The error_code overload returns false instead of throwing when the folder cannot be
      // examined. The code itself is not read, because an absent folder and an unreadable one both
      // give an empty list.
      std::error_code ec;
      if (!std::filesystem::is_directory(folder, ec)) {
        return std::vector<installations::content::ContentEntry>{};
      }
      auto entries = installations::content::scan_content_folder(
          folder, kChecked.kind, &installations::content::open_archive_entries);
      // A scan without a result counts as no entries, just like an absent folder or an exception,
      // so the command goes on with an empty list instead of failing.
      return entries.value_or(std::vector<installations::content::ContentEntry>{});
    } catch (const std::exception&) {
      return std::vector<installations::content::ContentEntry>{};
    }
  });
  auto entries = co_await std::move(listing);
  // The progress id joins the kind and the installation: checking the mods of installation "abc"
  // reports under "updates:mods:abc" and its shaders under "updates:shaders:abc", so checks
  // running side by side stay apart.
  auto checking = check_content_updates(
      std::move(entries),
      {.progress_id = fmt::format("updates:{}:{}", kChecked.progress, args.id),
       .installation_id = args.id,
       .game_version = installation->version,
       .loader = kChecked.with_loader ? loader_kind_name(installation->modloader) : std::nullopt,
       .provider = [](std::string_view source) -> const providers::ModificationProvider& {
         return search::provider_for_source(source);
       },
       .emit = &providers::emit_mod_download_progress});
  co_return co_await std::move(checking);
}

asio::awaitable<installations::registry::Installation> install_modpack(
    InstallModpackRequest request) {
  // The installation does not exist yet, so the token goes under the modpack's id, which the
  // install also uses as its progress id. It is a copy because the lambda still needs the whole
  // request.
  auto id = request.modpack_id;
  co_return co_await with_cancellation<installations::registry::Installation>(
      std::move(id), [&](cancellation::CancelToken token) {
        return install_modpack_impl(request, token, process_modpack_context());
      });
}

}  // namespace

// The three update checks are one template instantiated per kind; a further kind needs its own
// CheckedKind constant and a row here.
command::CommandTable modpack_commands() {
  return {
      command::task_command("install_modpack", &install_modpack),
      command::task_command("get_modpack_versions", &get_modpack_versions),
      command::task_command("plan_modpack_update", &plan_update),
      command::task_command("apply_modpack_update", &apply_update),
      command::task_command("reinstall_modpack", &reinstall),
      command::task_command("unlink_modpack", &unlink),
      command::task_command("check_mod_updates", &check_updates<kCheckedMods>),
      command::task_command("check_resourcepack_updates", &check_updates<kCheckedPacks>),
      command::task_command("check_shader_updates", &check_updates<kCheckedShaders>),
  };
}

}  // namespace fernwick::content::modpacks
