/*
 * Binds the page's command names to the installation service and the folder and icon functions. A
 * command's arguments arrive as a small struct whose Record specialisation names the keys; its
 * coroutine hands the work to run_blocking and answers with the result. The coroutines keep no
 * state of their own: what they share is the one INSTALLATION_SERVICE, which must be set before a
 * command that uses it runs.
 */
#include "installations/registry/registry_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "command/frame.h"
#include "core/runtime.h"
#include "installations/registry/icon_folder.h"
#include "installations/registry/installation_folders.h"
#include "installations/registry/installation_service.h"

// The arguments records: keys as the page sends them.

namespace fernwick::installations::registry {
// Shared by the lookup, the removal and the four folder commands, so a changed key changes the
// call of each of them.
struct IdArgs {
  std::string id;
};
}  // namespace fernwick::installations::registry

// A specialisation has to stand in a namespace that encloses fernwick::serde, which is why
// registry is closed before it and opened again after. It must also come before anything that
// instantiates Record for this type.
template <>
struct fernwick::serde::Record<fernwick::installations::registry::IdArgs> {
  using T = fernwick::installations::registry::IdArgs;
  static constexpr std::string_view name = "IdArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id)};
};

namespace fernwick::installations::registry {
// Carries a whole record for both adding and updating. An update finds its target by the id inside
// the record, while an added one is given a fresh id.
struct InstallationArgs {
  Installation installation;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::InstallationArgs> {
  using T = fernwick::installations::registry::InstallationArgs;
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields = std::tuple{field("installation", &T::installation)};
};

namespace fernwick::installations::registry {
struct CopyArgs {
  std::string id;
  // None is handed on as it is, so the name of an unnamed copy is chosen by the service's copy.
  std::optional<std::string> name;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::CopyArgs> {
  using T = fernwick::installations::registry::CopyArgs;
  static constexpr std::string_view name = "CopyArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name)};
};

namespace fernwick::installations::registry {
// Positions in the order get_all_installations answers, not ids, counted from 0. With three
// installations 0 to 2 are valid, and 3 is refused by the service's swap.
struct SwapArgs {
  std::uint64_t index1 = 0;
  std::uint64_t index2 = 0;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::SwapArgs> {
  using T = fernwick::installations::registry::SwapArgs;
  static constexpr std::string_view name = "SwapArgs";
  static constexpr auto fields =
      std::tuple{field("index1", &T::index1), field("index2", &T::index2)};
};

namespace fernwick::installations::registry {
// Holds an id, but under the key "installation" rather than "id", so it cannot be merged with
// IdArgs without changing what the page sends.
struct SelectArgs {
  std::string installation;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::SelectArgs> {
  using T = fernwick::installations::registry::SelectArgs;
  static constexpr std::string_view name = "SelectArgs";
  static constexpr auto fields = std::tuple{field("installation", &T::installation)};
};

namespace fernwick::installations::registry {
// Here "installation" is a string, whereas InstallationArgs uses the same key for a whole record.
struct ServerArgs {
  std::string installation;
  std::string address;
  std::string name;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::ServerArgs> {
  using T = fernwick::installations::registry::ServerArgs;
  static constexpr std::string_view name = "ServerArgs";
  static constexpr auto fields = std::tuple{field("installation", &T::installation),
                                            field("address", &T::address), field("name", &T::name)};
};

namespace fernwick::installations::registry {
// Names no installation: the parent folder is settled by the function that gets the service.
struct SubdirArgs {
  std::string subdir;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::SubdirArgs> {
  using T = fernwick::installations::registry::SubdirArgs;
  static constexpr std::string_view name = "SubdirArgs";
  static constexpr auto fields = std::tuple{field("subdir", &T::subdir)};
};

namespace fernwick::installations::registry {
struct PathArgs {
  std::string path;
};
}  // namespace fernwick::installations::registry

template <>
struct fernwick::serde::Record<fernwick::installations::registry::PathArgs> {
  using T = fernwick::installations::registry::PathArgs;
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &T::path)};
};

namespace fernwick::installations::registry {
namespace {

namespace asio = boost::asio;

// Fetched anew at each call instead of being kept, so the command table can be built before the
// service is set.
InstallationService& service() { return INSTALLATION_SERVICE.get(); }

// An unset callback gives an empty path instead of being called. The icon functions receive that
// empty path, so they have to cope with it.
std::filesystem::path icons_dir() {
  const auto& context = service().context();
  return context.icons_dir ? context.icons_dir() : std::filesystem::path();
}

// Every body does its file work on the blocking pool; captures are by reference only.

asio::awaitable<std::vector<Installation>> get_all_installations() {
  // This is more than a read: list() may count folders and save the file, so it needs the blocking
  // pool as much as the changes do.
  co_return co_await run_blocking("get_all_installations", [] { return service().list(); });
}

// The arguments are taken by value so that they live in the coroutine's frame. The lambda's
// reference to them then stays valid while the coroutine is suspended; a reference parameter could
// dangle. An unknown id answers none, not an error.
asio::awaitable<std::optional<Installation>> get_installation(IdArgs args) {
  co_return co_await run_blocking("get_installation", [&args] { return service().find(args.id); });
}

// The answer may be an installation that is not stored, so looking up its id afterwards can find
// nothing.
asio::awaitable<Installation> get_current_installation() {
  co_return co_await run_blocking("get_current_installation", [] { return service().current(); });
}

// The lambda moves the record out of the frame through its reference, so args.installation must
// not be read afterwards. The page should go on with the answered record, since its id is the new
// one.
asio::awaitable<Installation> add_installation(InstallationArgs args) {
  co_return co_await run_blocking(
      "add_installation", [&args] { return service().create(std::move(args.installation)); });
}

asio::awaitable<Installation> copy_installation(CopyArgs args) {
  co_return co_await run_blocking("copy_installation",
                                  [&args] { return service().copy(args.id, args.name); });
}

// Success answers nothing; an id the list does not hold surfaces as the service's exception
// through the co_await.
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

asio::awaitable<RemovedInstallation> remove_installation(IdArgs args) {
  co_return co_await run_blocking("remove_installation",
                                  [&args] { return service().remove(args.id); });
}

asio::awaitable<void> add_server_to_list(ServerArgs args) {
  // The registry:: prefix is needed: inside the unnamed namespace the plain name finds this
  // coroutine first and hides the registry function. The same holds for the other calls below
  // written with a prefix and named like their coroutine.
  co_await run_blocking("add_server_to_list", [&args] {
    registry::add_server_to_list(service(), args.installation, args.address, args.name);
  });
}

// Not a command itself, so it may take its arguments by reference: each caller awaits it at once,
// and the caller's frame keeps them alive until it ends. Starting it without awaiting would leave
// the reference dangling. The four callers share one task name and differ only in the folder
// value.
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

asio::awaitable<void> open_minecraft_subdir(SubdirArgs args) {
  co_await run_blocking("open_minecraft_subdir",
                        [&args] { registry::open_minecraft_subdir(service(), args.subdir); });
}

asio::awaitable<std::vector<Image>> get_installation_icon_list() {
  // icons_dir() is called inside the lambda, so the callback behind it also runs on the blocking
  // pool.
  co_return co_await run_blocking("get_installation_icon_list",
                                  [] { return registry::list_installation_icons(icons_dir()); });
}

asio::awaitable<void> add_installation_icon(PathArgs args) {
  co_await run_blocking("add_installation_icon",
                        [&args] { registry::add_installation_icon(icons_dir(), args.path); });
}

asio::awaitable<void> delete_installation_icon(PathArgs args) {
  co_await run_blocking("delete_installation_icon",
                        [&args] { registry::delete_installation_icon(icons_dir(), args.path); });
}

// Takes the path alone and asks for neither the icons folder nor the service, unlike the other
// icon commands.
asio::awaitable<void> show_installation_icon(PathArgs args) {
  co_await run_blocking("show_installation_icon",
                        [&args] { registry::show_installation_icon(args.path); });
}

}  // namespace

// A new command needs both a coroutine above and an entry here; the string is the name it is
// called by. For a name such as add_server_to_list, the address could mean the coroutine or the
// registry function of the same name, and the parameter type of task_command has to pick the
// coroutine.
command::CommandTable registry_commands() {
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

}  // namespace fernwick::installations::registry
