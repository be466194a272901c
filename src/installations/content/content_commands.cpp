/*
 * Binds the page's named commands to the shared content_folders() object. Arguments arrive as
 * small records described to serde; a coroutine takes its record, passes the file work to
 * run_blocking and resumes once that work has ended. Most handlers are templates over the content
 * kind, so mods, resource packs and shader packs share one body, and the table at the end picks
 * the instantiation for a command name.
 */
#include "installations/content/content_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "command/frame.h"
#include "command/main_window.h"
#include "command/main_window_events.h"
#include "core/runtime.h"
#include "installations/content/content_folders.h"

namespace fernwick::installations::content {

// Arguments of the commands that concern a whole installation rather than one of its files.
struct InstallationArgs {
  std::string id;
};

struct ContentFileArgs {
  std::string id;
  std::string filename;
};

// Unlike `filename` above, `paths` holds the locations of source files to bring in, not names
// inside the content folder.
struct ContentPathsArgs {
  std::string id;
  std::vector<std::string> paths;
};

}  // namespace fernwick::installations::content

// The specializations stand outside the namespace above because serde::Record belongs to another
// one, and they must come before the command table, whose handlers take these types. None of their
// fields is marked defaulted(), unlike the optional ones of CachedContent.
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

// Every body does its file work on the blocking pool; captures are by reference only.

template <const ContentKind& kKind>
asio::awaitable<std::vector<ContentEntry>> list_content(InstallationArgs args) {
  // `args` is taken by value and so lives in the coroutine frame, which stays alive while this
  // await is suspended. That keeps the captured reference valid on the other thread; a reference
  // parameter could dangle here.
  co_return co_await run_blocking("scan content",
                                  [&args] { return content_folders().list(args.id, kKind); });
}

// The kind is a reference template parameter, so it has to name an object with static storage,
// such as kMods, and cannot be chosen at run time.
template <const ContentKind& kKind>
asio::awaitable<std::string> toggle_content(ContentFileArgs args) {
  // The answer is a string because toggling changes the file's name, and the page needs a name for
  // its next command.
  co_return co_await run_blocking("toggle content", [&args] {
    return content_folders().toggle(args.id, args.filename, kKind);
  });
}

template <const ContentKind& kKind>
asio::awaitable<void> delete_content(ContentFileArgs args) {
  co_await run_blocking("delete content",
                        [&args] { content_folders().remove(args.id, args.filename, kKind); });
}

template <const ContentKind& kKind>
asio::awaitable<void> add_content(ContentPathsArgs args) {
  co_await run_blocking("add content files",
                        [&args] { content_folders().add(args.id, args.paths, kKind); });
}

template <const ContentKind& kKind>
asio::awaitable<void> show_content(ContentFileArgs args) {
  co_await run_blocking("show content file",
                        [&args] { content_folders().reveal(args.id, args.filename, kKind); });
}

template <const ContentKind& kKind>
asio::awaitable<void> watch_content(InstallationArgs args) {
  // Fetched before the blocking call because the lambda is a plain function and cannot await
  // this_coro. Capturing it by reference is enough, since the frame outlives the await.
  auto executor = co_await asio::this_coro::executor;
  co_await run_blocking("watch content", [&args, &executor] {
    // Shared ownership lets the event sink live on after this coroutine has ended.
    content_folders().watch(args.id, kKind, std::make_shared<command::MainWindowEvents>(),
                            executor);
  });
}

// Takes the same pair of installation id and kind as watch_content, which is what names the watch
// to end.
template <const ContentKind& kKind>
asio::awaitable<void> unwatch_content(InstallationArgs args) {
  co_await run_blocking("unwatch content", [&args] { content_folders().unwatch(args.id, kKind); });
}

// Registered for mods and resource packs; shader packs are not opened, so their records carry no
// icon path.
template <const ContentKind& kKind>
asio::awaitable<std::optional<std::string>> content_icon(ContentFileArgs args) {
  co_return co_await run_blocking(
      "content icon", [&args] { return content_folders().icon(args.id, args.filename, kKind); });
}

// Not a template like its neighbours, because clear_mods takes no kind.
asio::awaitable<void> clear_installation_mods(InstallationArgs args) {
  co_await run_blocking("clear_installation_mods",
                        [&args] { content_folders().clear_mods(args.id); });
}

template <const ContentKind& kKind>
asio::awaitable<void> open_content_dir(InstallationArgs args) {
  co_await run_blocking("open content folder", [&args] { content_folders().open(args.id, kKind); });
}

asio::awaitable<bool> installation_supports_shaders(InstallationArgs args) {
  co_return co_await run_blocking("installation_supports_shaders",
                                  [&args] { return content_folders().supports_shaders(args.id); });
}

}  // namespace

// The strings are the contract with the page, so renaming one breaks its callers. The
// instantiations of one template share a signature, so pairing a name with the wrong kind, say
// "toggle_mod" with kShaderPacks, would still compile.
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
