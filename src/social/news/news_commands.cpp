/*
 * Connects the two news commands to the code that does the work. Each handler receives its decoded
 * arguments, adds the shared HTTP client and the configured transfer limit, and awaits the fetch.
 * The picture handler also looks up the cache folder on each call.
 */
#include "social/news/news_commands.h"

#include "command/frame.h"
#include "net/http/shared_client.h"
#include "net/http/timeout.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "social/news/news_image.h"
#include "social/news/news_repository.h"

namespace fernwick::social::news {

struct NewsImageArgs {
  std::string url;
};

}  // namespace fernwick::social::news

// The specialization stands ahead of the command table because it must be declared before anything
// uses it to decode the arguments.
template <>
struct fernwick::serde::Record<fernwick::social::news::NewsImageArgs> {
  using T = fernwick::social::news::NewsImageArgs;
  static constexpr std::string_view name = "NewsImageArgs";
  static constexpr auto fields = std::tuple{field("url", &T::url)};
};

namespace fernwick::social::news {
namespace {

namespace asio = boost::asio;

// cache/news under the default game folder; none when the settings name no usable folder.
std::optional<std::filesystem::path> news_image_cache_dir() {
  // A failure to read the settings or derive the folder turns caching off for this call; the
  // picture can still be fetched.
  try {
    return settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
      return settings::default_game_dir(c) / "cache" / "news";
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

asio::awaitable<NewsPage> get_news(NewsQuery query) {
  co_return co_await fetch_news(std::move(query), net::http::http_client(),
                                net::http::request_transfer_limit());
}

asio::awaitable<command::RawBytes> get_news_image(NewsImageArgs args) {
  // A named local also keeps the source alive while news_image, which takes it by reference, is
  // suspended.
  const NewsImageSource source{news_image_cache_dir(), net::http::http_client(),
                               net::http::request_transfer_limit()};
  // Named apart from the co_await: g++ 12 destroys temporaries of an awaited braced
  // expression twice.
  std::string bytes = co_await news_image(source, std::move(args.url));
  co_return command::RawBytes{std::move(bytes)};
}

}  // namespace

command::CommandTable news_commands() {
  return {
      command::task_command("get_news", &get_news),
      command::task_command("get_news_image", &get_news_image),
  };
}

}  // namespace fernwick::social::news
