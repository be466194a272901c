/*
 * Connects the media operations to the command system. Argument structs carry a path or a name,
 * and their Record specialisations define the serialised field. A media folder command awaits
 * main_media() for a freshly wired MainMedia and calls one method on it, whereas the two animation
 * commands need just the server's port and a fixed path. MainMedia holds no lasting state of its
 * own, so building one per call is enough.
 */
#include "media/media_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "command/frame.h"
#include "media/main_media.h"
#include "media/settings_media_selection.h"
#include "media/video_server.h"
#include "platform/opener.h"
#include "util/file/data_dirs.h"

namespace fernwick::media {

// Kept out of the unnamed namespace so that the Record specialisation at global scope can name it;
// NameArgs follows the same pattern.
struct PathArgs {
  std::string path;
};

}  // namespace fernwick::media

template <>
struct fernwick::serde::Record<fernwick::media::PathArgs> {
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &fernwick::media::PathArgs::path)};
};

namespace fernwick::media {

struct NameArgs {
  std::string name;
};

}  // namespace fernwick::media

template <>
struct fernwick::serde::Record<fernwick::media::NameArgs> {
  static constexpr std::string_view name = "NameArgs";
  static constexpr auto fields = std::tuple{field("name", &fernwick::media::NameArgs::name)};
};

namespace fernwick::media {
namespace {

namespace asio = boost::asio;

// The media operations as the running launcher wires them: the data directory's media folder,
// the process-wide video server started on the calling task's runtime, the settings and the
// desktop opener.
asio::awaitable<MainMedia> main_media() {
  // Static because MainMedia stores a plain pointer to it: the object has to outlive the MainMedia
  // returned from this coroutine.
  static SettingsMediaSelection selection;
  const auto executor = co_await asio::this_coro::executor;
  // The lambda holds its own copy of the executor and runs when entry_for asks for a port, so
  // deleting, clearing or opening the folder does not request the server.
  co_return MainMedia({util::file::main_media_dir(),
                       [executor] { return video_server_port(executor); }, unix_time_ms, &selection,
                       &platform::opener()});
}

asio::awaitable<MediaEntry> add_main_media(PathArgs args) {
  // The awaited MainMedia is a temporary that lives until the end of this full expression, long
  // enough for the call; the result is returned by value.
  co_return (co_await main_media()).add(args.path);
}
asio::awaitable<std::vector<MediaEntry>> list_main_media() {
  co_return (co_await main_media()).list();
}
asio::awaitable<std::optional<MediaEntry>> get_main_media() {
  co_return (co_await main_media()).get();
}
asio::awaitable<MediaEntry> select_main_media(NameArgs args) {
  co_return (co_await main_media()).select(args.name);
}
asio::awaitable<void> delete_main_media(NameArgs args) {
  (co_await main_media()).remove(args.name);
}
asio::awaitable<void> clear_main_media() { (co_await main_media()).clear(); }
asio::awaitable<void> open_main_media_dir() { (co_await main_media()).open_dir(); }

asio::awaitable<std::string> get_main_animation() {
  // The server is asked for its port directly, as the animation is compiled in and does not depend
  // on the media folder.
  co_return video_url(video_server_port(co_await asio::this_coro::executor), "/video");
}
asio::awaitable<std::string> get_coop_animation() {
  co_return video_url(video_server_port(co_await asio::this_coro::executor), "/coop-video");
}

}  // namespace

command::CommandTable media_commands() {
  // The strings are the names callers use, so renaming a handler is harmless but changing a string
  // breaks its callers.
  return {
      command::task_command("add_main_media", &add_main_media),
      command::task_command("clear_main_media", &clear_main_media),
      command::task_command("delete_main_media", &delete_main_media),
      command::task_command("get_main_media", &get_main_media),
      command::task_command("list_main_media", &list_main_media),
      command::task_command("open_main_media_dir", &open_main_media_dir),
      command::task_command("select_main_media", &select_main_media),
      command::task_command("get_coop_animation", &get_coop_animation),
      command::task_command("get_main_animation", &get_main_animation),
  };
}

}  // namespace fernwick::media
