/*
 * Registers one command that publishes a log's text and answers its link. The command's single
 * argument is read through the Record of ContentArgs; the handler then takes the service settings
 * and the time limit and awaits upload_log, whose PasteErrors pass through unchanged.
 */
#include "paste/paste_commands.h"

#include <chrono>
#include <string>
#include <tuple>

#include "command/frame.h"
#include "net/http/shared_client.h"
#include "net/http/timeout.h"
#include "paste/paste_upload.h"
#include "settings/common_config.h"

namespace fernwick::paste {

struct ContentArgs {
  std::string content;
};

}  // namespace fernwick::paste

template <>
struct fernwick::serde::Record<fernwick::paste::ContentArgs> {
  static constexpr std::string_view name = "ContentArgs";
  static constexpr auto fields =
      std::tuple{field("content", &fernwick::paste::ContentArgs::content)};
};

namespace fernwick::paste {
namespace {

namespace asio = boost::asio;

// Uploads with the paste service chosen in the settings.
asio::awaitable<std::string> upload_logs_to_pastebin(ContentArgs args) {
  // The callback returns owned copies of both settings, so the coroutine holds no reference into
  // the shared configuration while it is suspended in the upload below.
  const PasteSettings settings = settings::COMMON_CONFIG->with([](settings::CommonConfiguration&
                                                                      c) {
    return PasteSettings{c.network_settings.pastebin_service, c.network_settings.pastebin_api_url};
  });
  const auto timeout = net::http::request_transfer_limit();
  co_return co_await upload_log(settings, std::move(args.content), timeout);
}

}  // namespace

command::CommandTable paste_commands() {
  return {command::task_command("upload_logs_to_pastebin", &upload_logs_to_pastebin)};
}

}  // namespace fernwick::paste
