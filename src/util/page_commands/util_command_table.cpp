/*
 * Implements the page commands for background media, animations, fonts, log upload and the proxy
 * check, and lists them in one table. Each command is a coroutine whose arguments, if it has some,
 * arrive in a small struct described by a serde record. The media commands build a fresh MainMedia
 * per call around one shared selection object, while the others call their utility directly.
 * Settings are copied out under the lock before a coroutine waits on the network.
 */
#include "util/page_commands/util_command_table.h"

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "config/common_config.h"
#include "core/runtime.h"
#include "main/command/frame.h"
#include "platform/opener.h"
#include "util/page_commands/config_media_selection.h"
#include "util/file/data_dirs.h"
#include "util/font/font_info.h"
#include "util/font/fontconfig_collection.h"
#include "util/http/shared_client.h"
#include "util/http/status_probe.h"
#include "util/media/main_media.h"
#include "util/paste/paste_upload.h"
#include "util/video/video_server.h"

namespace fernwick::util {
namespace {

// The argument structs hold one string each and are passed by value, so a command's coroutine
// frame owns the text across its suspensions.
struct PathArgs {
  std::string path;
};
struct NameArgs {
  std::string name;
};
struct ContentArgs {
  std::string content;
};
struct UrlArgs {
  std::string url;
};

}  // namespace
}  // namespace fernwick::util

// A specialization must stand in a namespace that encloses serde, which util does not, so the
// namespaces above are closed first and reopened after the records. The records must also precede
// the table, where the commands' argument types are put to use.
template <>
struct fernwick::serde::Record<fernwick::util::PathArgs> {
  static constexpr std::string_view name = "PathArgs";
  static constexpr auto fields = std::tuple{field("path", &fernwick::util::PathArgs::path)};
};
template <>
struct fernwick::serde::Record<fernwick::util::NameArgs> {
  static constexpr std::string_view name = "NameArgs";
  static constexpr auto fields = std::tuple{field("name", &fernwick::util::NameArgs::name)};
};
template <>
struct fernwick::serde::Record<fernwick::util::ContentArgs> {
  static constexpr std::string_view name = "ContentArgs";
  static constexpr auto fields =
      std::tuple{field("content", &fernwick::util::ContentArgs::content)};
};

template <>
struct fernwick::serde::Record<fernwick::util::UrlArgs> {
  static constexpr std::string_view name = "UrlArgs";
  static constexpr auto fields = std::tuple{field("url", &fernwick::util::UrlArgs::url)};
};

namespace fernwick::util {
namespace {

namespace asio = boost::asio;

// The media operations as the running launcher wires them: the data directory's media folder,
// the process-wide video server started on the calling task's runtime, the settings and the
// desktop opener.
asio::awaitable<MainMedia> main_media() {
  // Static because MainMedia receives its address: a local would die with this coroutine's frame
  // while the returned object still pointed to it.
  static ConfigMediaSelection selection;
  // Taken here because the callback below is an ordinary lambda and cannot await; it keeps its own
  // copy of the executor.
  const auto executor = co_await asio::this_coro::executor;
  co_return MainMedia({main_media_dir(), [executor] { return video_server_port(executor); },
                       unix_time_ms, &selection, &platform::opener()});
}

// The temporary MainMedia lives until the end of the full expression, so it is still there while
// add runs. The commands below rely on the same.
asio::awaitable<MediaEntry> add_main_media(PathArgs args) {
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

// Asks for the server's port on every call instead of remembering a URL; this and the co-op
// variant differ only in the path.
asio::awaitable<std::string> get_main_animation() {
  co_return video_url(video_server_port(co_await asio::this_coro::executor), "/video");
}
asio::awaitable<std::string> get_coop_animation() {
  co_return video_url(video_server_port(co_await asio::this_coro::executor), "/coop-video");
}

asio::awaitable<std::vector<FontInfo>> get_installed_font_families() {
  // Opening and listing the system fonts is synchronous work, so it goes through run_blocking
  // rather than running directly in the coroutine. The collection is opened and released within
  // the lambda.
  co_return co_await run_blocking("get_installed_font_families", [] {
    const auto fonts = open_system_fonts();
    return installed_font_families(*fonts);
  });
}

asio::awaitable<std::string> upload_logs_to_pastebin(ContentArgs args) {
  // Both settings are copied in one visit, so they belong together, and the access ends before the
  // upload is awaited.
  const PasteSettings settings = config::COMMON_CONFIG->with([](config::CommonConfiguration& c) {
    return PasteSettings{c.network_settings.pastebin_service,
                         c.network_settings.pastebin_api_url};
  });
  const std::chrono::seconds timeout(http::request_timeout_secs());
  // The content is moved, as a log can be large; args.content must not be read afterwards.
  co_return co_await upload_log(settings, std::move(args.content), timeout);
}

// Tests the saved proxy: any status that comes back is the answer; only a request that got no
// answer at all is an error.
asio::awaitable<std::uint16_t> check_proxy_connection(UrlArgs args) {
  const std::chrono::seconds timeout(http::request_timeout_secs());
  auto status = co_await http::fetch_status(http::http_client(), std::move(args.url), timeout);
  // The request's error text becomes an exception here; a status such as 404 or 502 takes the
  // normal return below.
  if (!status) throw Error(status.error());
  co_return *status;
}

}  // namespace

// Each entry pairs the name a command is called by with its coroutine; a new command needs an
// entry here, and one with arguments a record above.
command::CommandTable util_commands() {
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
      command::task_command("get_installed_font_families", &get_installed_font_families),
      command::task_command("upload_logs_to_pastebin", &upload_logs_to_pastebin),
      command::task_command("check_proxy_connection", &check_proxy_connection),
  };
}

}  // namespace fernwick::util
