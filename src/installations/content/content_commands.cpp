#include "installations/content/content_commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <spdlog/spdlog.h>

#include "command/frame.h"
#include "command/main_window.h"
#include "command/main_window_events.h"
#include "content/store/content_stores.h"
#include "content/store/installations_port.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/content/content_folder_ops.h"
#include "installations/content/content_origin.h"
#include "installations/content/content_watchers.h"
#include "installations/content/pack_metadata.h"
#include "platform/opener.h"
#include "util/file/file_name.h"

namespace fernwick::installations::content {

struct InstallationArgs {
  std::string id;
};

struct ContentFileArgs {
  std::string id;
  std::string filename;
};

struct ContentPathsArgs {
  std::string id;
  std::vector<std::string> paths;
};

}  // namespace fernwick::installations::content

template <>
struct fernwick::serde::Record<fernwick::installations::content::InstallationArgs> {
  static constexpr std::string_view name = "InstallationArgs";
  static constexpr auto fields =
      std::tuple{field("id", &fernwick::installations::content::InstallationArgs::id)};
};

template <>
struct fernwick::serde::Record<fernwick::installations::content::ContentFileArgs> {
  using T = fernwick::installations::content::ContentFileArgs;
  static constexpr std::string_view name = "ContentFileArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("filename", &T::filename)};
};

template <>
struct fernwick::serde::Record<fernwick::installations::content::ContentPathsArgs> {
  using T = fernwick::installations::content::ContentPathsArgs;
  static constexpr std::string_view name = "ContentPathsArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("paths", &T::paths)};
};

namespace fernwick::installations::content {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace store = ::fernwick::content::store;

struct OpenerSlot {
  std::mutex mutex;
  ArchiveOpener opener = [](const fs::path&) { return std::optional<EntryReader>(); };
};

OpenerSlot& opener_slot() {
  static OpenerSlot slot;
  return slot;
}

ArchiveOpener archive_opener() {
  std::lock_guard lock(opener_slot().mutex);
  return opener_slot().opener;
}

/// The kind's folder of the installation; nothing for an unknown installation.
std::optional<fs::path> content_dir(const std::string& id, const ContentKind& kind) {
  const auto place = store::installations_port()->find(id);
  if (!place) return std::nullopt;
  return place->game_dir / kind.folder;
}

fs::path content_dir_or_fail(const std::string& id, const ContentKind& kind) {
  auto folder = content_dir(id, kind);
  if (!folder) throw ContentError("Installation not found");
  return *folder;
}

// Blocking tasks are built apart from their co_await: g++ 12 destroys the temporaries of an
// awaited expression twice, and these lambdas own strings.

template <const ContentKind& kKind>
asio::awaitable<std::vector<ContentEntry>> list_content(InstallationArgs args) {
  try {
    auto task = run_blocking("scan content", [id = args.id] {
      const auto folder = content_dir(id, kKind);
      if (!folder) return std::vector<ContentEntry>{};
      std::error_code ec;
      if (!fs::is_directory(*folder, ec)) return std::vector<ContentEntry>{};
      store::content_stores().reconcile_content_dir(*folder);
      auto entries = scan_content_folder(*folder, kKind, archive_opener());
      if (!entries) return std::vector<ContentEntry>{};
      store::installations_port()->set_content_count(id, kKind.count_key, entries->size());
      return std::move(*entries);
    });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return std::vector<ContentEntry>{};
  }
}

template <const ContentKind& kKind>
asio::awaitable<std::string> toggle_content(ContentFileArgs args) {
  co_return toggle_content_file(content_dir_or_fail(args.id, kKind), args.filename, kKind);
}

template <const ContentKind& kKind>
asio::awaitable<void> delete_content(ContentFileArgs args) {
  delete_content_file(content_dir_or_fail(args.id, kKind), args.filename);
  co_return;
}

template <const ContentKind& kKind>
asio::awaitable<void> add_content(ContentPathsArgs args) {
  const auto folder = content_dir_or_fail(args.id, kKind);
  auto task = run_blocking("add content files", [folder, paths = args.paths] {
    add_content_files(folder, paths, kKind, store::content_stores());
  });
  co_await std::move(task);
}

template <const ContentKind& kKind>
asio::awaitable<void> show_content(ContentFileArgs args) {
  const auto folder = content_dir(args.id, kKind);
  if (!folder) co_return;
  try {
    const auto path = util::file::file_in_folder(*folder, args.filename);
    std::error_code ec;
    if (fs::exists(path, ec)) platform::opener().reveal_file(path);
  } catch (const std::exception&) {
  }
}

template <const ContentKind& kKind>
asio::awaitable<void> watch_content(InstallationArgs args) {
  const auto folder = content_dir_or_fail(args.id, kKind);
  ContentWatchers::of(kKind).watch(args.id, folder, std::make_shared<command::MainWindowEvents>());
  co_return;
}

template <const ContentKind& kKind>
asio::awaitable<void> unwatch_content(InstallationArgs args) {
  ContentWatchers::of(kKind).unwatch(args.id);
  co_return;
}

template <const ContentKind& kKind>
asio::awaitable<std::optional<std::string>> content_icon(ContentFileArgs args) {
  try {
    auto task = run_blocking("content icon", [args]() -> std::optional<std::string> {
      const auto folder = content_dir(args.id, kKind);
      if (!folder) return std::nullopt;
      const auto cache = load_cache(*folder, kKind);
      const auto it = cache.find(args.filename);
      if (it == cache.end() || !it->second.icon_path) return std::nullopt;
      const auto archive = archive_opener()(util::file::file_in_folder(*folder, args.filename));
      if (!archive) return std::nullopt;
      return icon_data_uri(*archive, *it->second.icon_path);
    });
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

asio::awaitable<void> clear_installation_mods(InstallationArgs args) {
  const auto folder = content_dir_or_fail(args.id, kMods);
  auto task = run_blocking("clear_installation_mods", [folder] { clear_mods_folder(folder); });
  co_await std::move(task);
}

template <const ContentKind& kKind>
asio::awaitable<void> open_content_dir(InstallationArgs args) {
  const auto folder = content_dir(args.id, kKind);
  if (!folder) co_return;
  auto& logger = log::logger(&kKind == &kMods ? "installation::mods" : "installation::shaders");
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) logger.error("Failed to create {} directory: {}", kKind.folder, ec.message());
  try {
    platform::opener().open_path(*folder);
  } catch (const std::exception& e) {
    logger.error("Failed to open {} directory: {}", kKind.folder, e.what());
  }
}

asio::awaitable<bool> installation_supports_shaders(InstallationArgs args) {
  const auto place = store::installations_port()->find(args.id);
  if (!place) co_return false;
  if (place->has_optifine) co_return true;
  auto task = run_blocking("installation_supports_shaders", [mods = place->game_dir / "mods"] {
    return mods_folder_supports_shaders(mods);
  });
  try {
    co_return co_await std::move(task);
  } catch (const std::exception&) {
    co_return false;
  }
}

}  // namespace

void set_archive_opener(ArchiveOpener opener) {
  std::lock_guard lock(opener_slot().mutex);
  opener_slot().opener = std::move(opener);
}

command::CommandTable content_commands() {
  using command::task_command;
  return {
      task_command("get_installation_mods", &list_content<kMods>),
      task_command("get_installation_resourcepacks", &list_content<kResourcePacks>),
      task_command("get_installation_shaders", &list_content<kShaderPacks>),
      task_command("toggle_mod", &toggle_content<kMods>),
      task_command("toggle_resourcepack", &toggle_content<kResourcePacks>),
      task_command("toggle_shader", &toggle_content<kShaderPacks>),
      task_command("delete_mod", &delete_content<kMods>),
      task_command("delete_resourcepack", &delete_content<kResourcePacks>),
      task_command("delete_shader", &delete_content<kShaderPacks>),
      task_command("add_mod_files", &add_content<kMods>),
      task_command("add_resourcepack_files", &add_content<kResourcePacks>),
      task_command("add_shader_files", &add_content<kShaderPacks>),
      task_command("show_mod_file", &show_content<kMods>),
      task_command("show_resourcepack_file", &show_content<kResourcePacks>),
      task_command("show_shader_file", &show_content<kShaderPacks>),
      task_command("watch_mods_dir", &watch_content<kMods>),
      task_command("watch_resourcepacks_dir", &watch_content<kResourcePacks>),
      task_command("watch_shaders_dir", &watch_content<kShaderPacks>),
      task_command("unwatch_mods_dir", &unwatch_content<kMods>),
      task_command("unwatch_resourcepacks_dir", &unwatch_content<kResourcePacks>),
      task_command("unwatch_shaders_dir", &unwatch_content<kShaderPacks>),
      task_command("get_mod_icon", &content_icon<kMods>),
      task_command("get_resourcepack_icon", &content_icon<kResourcePacks>),
      task_command("clear_installation_mods", &clear_installation_mods),
      task_command("open_installation_mods_dir", &open_content_dir<kMods>),
      task_command("open_installation_shaders_dir", &open_content_dir<kShaderPacks>),
      task_command("installation_supports_shaders", &installation_supports_shaders),
  };
}

}  // namespace fernwick::installations::content
