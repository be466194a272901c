/*
 * Exposes the installation service to the command layer as a table of named coroutines. A call's
 * arguments are described by a small struct and its serde record; the handler takes that struct by
 * value and passes the work to run_blocking, where the service, the registry helpers or the icon
 * functions do it. The argument structs come first and their records next, because a record
 * specialization has to be declared before the table at the end makes use of it. State lives in
 * the shared service, not in the handlers.
 */
#include "installations/commands/installations_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/runtime.h"
#include "installations/icons/icon_folder.h"
#include "installations/registry/installation_folders.h"
#include "installations/registry/installation_service.h"
#include "main/command/frame.h"

namespace fernwick::installations::commands {
namespace {

using registry::Installation;
using registry::INSTALLATION_SERVICE;

// Shared by the handlers that need nothing but an installation's id: reading, removing and opening
// its folders.
struct IdArgs {
  std::string id;
};
// Carries a whole installation, for both adding and updating.
struct InstallationArgs {
  Installation installation;
};
// The name is optional and is handed to the service as it came, so the service decides what a copy
// without one is called.
struct CopyArgs {
  std::string id;
  std::optional<std::string> name;
};
// Two positions in the list, not ids. They are unsigned, and no range check is made before the
// service gets them.
struct SwapArgs {
  std::uint64_t index1 = 0;
  std::uint64_t index2 = 0;
};
// A plain string under the key "installation", where InstallationArgs has a full record under the
// same key.
struct SelectArgs {
  std::string installation;
};
struct ServerArgs {
  std::string installation;
  std::string address;
  std::string name;
};
struct SubdirArgs {
  std::string subdir;
};
struct PathArgs {
  std::string path;
};

}  // namespace
}  // namespace fernwick::installations::commands

namespace fernwick::serde {
using namespace fernwick::installations::commands;

// Binds the key callers send to the struct member that receives it. Changing a quoted key in these
// records changes what callers must send, while renaming a member does not.
template <>
struct Record<IdArgs> {
  static constexpr std::string_view name = "IdArgs";
  static constexpr auto fields = std::tuple{field("id", &IdArgs::id)};
};
template <>
struct Record<InstallationArgs> {
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields = std::tuple{field("installation", &InstallationArgs::installation)};
};
// The key "name" maps to an optional member, unlike "id", which maps to a plain string.
template <>
struct Record<CopyArgs> {
  static constexpr std::string_view name = "CopyArgs";
  static constexpr auto fields = std::tuple{field("id", &CopyArgs::id), field("name", &CopyArgs::name)};
};
template <>
struct Record<SwapArgs> {
  static constexpr std::string_view name = "SwapArgs";
  static constexpr auto fields =
      std::tuple{field("index1", &SwapArgs::index1), field("index2", &SwapArgs::index2)};
};
template <>
struct Record<SelectArgs> {
  static constexpr std::string_view name = "SelectArgs";
  static constexpr auto fields = std::tuple{field("installation", &SelectArgs::installation)};
};
template <>
struct Record<ServerArgs> {
  static constexpr std::string_view name = "ServerArgs";
  static constexpr auto fields =
      std::tuple{field("installation", &ServerArgs::installation),
                 field("address", &ServerArgs::address), field("name", &ServerArgs::name)};
};
template <>
struct Record<SubdirArgs> {
  static constexpr std::string_view name = "SubdirArgs";
  static constexpr auto fields = std::tuple{field("subdir", &SubdirArgs::subdir)};
};
template <>
struct Record<PathArgs> {
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &PathArgs::path)};
};

}  // namespace fernwick::serde

namespace fernwick::installations::commands {
namespace {

namespace asio = boost::asio;
using registry::InstallationFolder;

// Looked up on each use rather than kept in a static, so nothing here holds a reference from
// before the service was set up.
registry::InstallationService& service() { return INSTALLATION_SERVICE.get(); }

// Gives an empty path when the context has no icons_dir hook, since calling an empty std::function
// would throw. The icon functions must therefore cope with an empty path.
std::filesystem::path icons_dir() {
  const auto& context = service().context();
  return context.icons_dir ? context.icons_dir() : std::filesystem::path();
}

// Every body does its file work on the blocking pool; captures are by reference only.

asio::awaitable<std::vector<Installation>> get_all_installations() {
  co_return co_await run_blocking("get_all_installations", [] { return service().list(); });
}

// The arguments are taken by value on purpose: they then live in the coroutine frame, which stays
// in place while the pool runs the lambda that refers to them. A reference parameter could outlive
// the caller's object.
asio::awaitable<std::optional<Installation>> get_installation(IdArgs args) {
  co_return co_await run_blocking("get_installation", [&args] { return service().find(args.id); });
}

asio::awaitable<Installation> get_current_installation() {
  co_return co_await run_blocking("get_current_installation", [] { return service().current(); });
}

// Moving out of args is fine because the frame owns it and nothing reads it afterwards.
asio::awaitable<Installation> add_installation(InstallationArgs args) {
  co_return co_await run_blocking("add_installation",
                                  [&args] { return service().create(std::move(args.installation)); });
}

// Returns the installation the service made, so the caller learns of the copy without a second
// request.
asio::awaitable<Installation> copy_installation(CopyArgs args) {
  co_return co_await run_blocking("copy_installation",
                                  [&args] { return service().copy(args.id, args.name); });
}

// Returns nothing, unlike add_installation: the caller gets only completion or the error.
asio::awaitable<void> update_installation(InstallationArgs args) {
  co_await run_blocking("update_installation",
                        [&args] { service().update(std::move(args.installation)); });
}

asio::awaitable<void> swap_installations(SwapArgs args) {
  co_await run_blocking("swap_installations",
                        [&args] { service().swap(args.index1, args.index2); });
}

asio::awaitable<void> set_current_installation(SelectArgs args) {
  co_await run_blocking("set_current_installation",
                        [&args] { service().set_current(args.installation); });
}

asio::awaitable<registry::RemovedInstallation> remove_installation(IdArgs args) {
  co_return co_await run_blocking("remove_installation", [&args] { return service().remove(args.id); });
}

// Goes through a registry helper that is given the service, rather than a method of the service
// itself.
asio::awaitable<void> add_server_to_list(ServerArgs args) {
  co_await run_blocking("add_server_to_list", [&args] {
    registry::add_server_to_list(service(), args.installation, args.address, args.name);
  });
}

// Common body of the four handlers below, and not a command itself. It takes args by reference,
// which holds only because each handler awaits it at once while its own frame keeps the struct
// alive; starting it without awaiting would leave the reference dangling. All four share one task
// label for run_blocking.
asio::awaitable<void> open_folder(const IdArgs& args, InstallationFolder folder) {
  co_await run_blocking("open_installation_folder", [&args, &folder] {
    registry::open_installation_folder(service(), args.id, folder);
  });
}

asio::awaitable<void> open_installation_dir(IdArgs args) {
  co_await open_folder(args, InstallationFolder::kGameDir);
}
asio::awaitable<void> open_installation_logs(IdArgs args) {
  co_await open_folder(args, InstallationFolder::kLogs);
}
asio::awaitable<void> open_installation_screen_dir(IdArgs args) {
  co_await open_folder(args, InstallationFolder::kScreenshots);
}
asio::awaitable<void> open_installation_resourcepacks_dir(IdArgs args) {
  co_await open_folder(args, InstallationFolder::kResourcepacks);
}

// Takes a subfolder name instead of an installation id, so it is not tied to one installation by
// its arguments.
asio::awaitable<void> open_minecraft_subdir(SubdirArgs args) {
  co_await run_blocking("open_minecraft_subdir",
                        [&args] { registry::open_minecraft_subdir(service(), args.subdir); });
}

// The folder is worked out inside the lambda, so the context hook runs on the pool too, and the
// folder is asked for again on each call.
asio::awaitable<std::vector<registry::Image>> get_installation_icon_list() {
  co_return co_await run_blocking("get_installation_icon_list",
                                  [] { return icons::list_installation_icons(icons_dir()); });
}

asio::awaitable<void> add_installation_icon(PathArgs args) {
  co_await run_blocking("add_installation_icon",
                        [&args] { icons::add_installation_icon(icons_dir(), args.path); });
}

asio::awaitable<void> delete_installation_icon(PathArgs args) {
  co_await run_blocking("delete_installation_icon",
                        [&args] { icons::delete_installation_icon(icons_dir(), args.path); });
}

// Uses the given path alone; neither the service nor the icons folder is consulted, unlike the add
// and delete commands.
asio::awaitable<void> show_installation_icon(PathArgs args) {
  co_await run_blocking("show_installation_icon",
                        [&args] { registry::show_installation_icon(args.path); });
}

}  // namespace

// Each string is the name a command is registered under and each function its handler. A new
// command needs an entry here, and an argument struct with a record above if it takes arguments.
command::CommandTable installations_commands() {
  return {
      command::task_command("get_all_installations", &get_all_installations),
      command::task_command("get_installation", &get_installation),
      command::task_command("get_current_installation", &get_current_installation),
      command::task_command("add_installation", &add_installation),
      command::task_command("copy_installation", &copy_installation),
      command::task_command("update_installation", &update_installation),
      command::task_command("swap_installations", &swap_installations),
      command::task_command("set_current_installation", &set_current_installation),
      command::task_command("remove_installation", &remove_installation),
      command::task_command("add_server_to_list", &add_server_to_list),
      command::task_command("open_installation_dir", &open_installation_dir),
      command::task_command("open_installation_logs", &open_installation_logs),
      command::task_command("open_installation_screen_dir", &open_installation_screen_dir),
      command::task_command("open_installation_resourcepacks_dir",
                            &open_installation_resourcepacks_dir),
      command::task_command("open_minecraft_subdir", &open_minecraft_subdir),
      command::task_command("get_installation_icon_list", &get_installation_icon_list),
      command::task_command("add_installation_icon", &add_installation_icon),
      command::task_command("delete_installation_icon", &delete_installation_icon),
      command::task_command("show_installation_icon", &show_installation_icon),
  };
}

}  // namespace fernwick::installations::commands
