// The opener ("shell|open"): web addresses go to the system's browser; nothing else is opened
// on the page's word.
#include <memory>

#include <fmt/format.h>

#include "core/error.h"
#include "serde/json.h"
#include "serde/record.h"
#include "shell/plugins/launcher_plugins.h"
#include "util/text/utf8.h"

namespace fernwick::shell::plugins {
namespace {

struct OpenArgs {
  std::string path;
};

}  // namespace
}  // namespace fernwick::shell::plugins

template <>
struct fernwick::serde::Record<fernwick::shell::plugins::OpenArgs> {
  using T = fernwick::shell::plugins::OpenArgs;
  static constexpr std::string_view name = "OpenArgs";
  static constexpr auto fields = std::tuple{field("path", &T::path)};
};

namespace fernwick::shell::plugins {

bool is_web_address(std::string_view url) {
  const std::string lowered = util::text::ascii_lower(url.substr(0, 8));
  const std::size_t rest = lowered.starts_with("https://")  ? 8
                           : lowered.starts_with("http://") ? 7
                                                            : 0;
  if (rest == 0 || url.size() == rest) return false;
  // A control character or space could split the address where the opener reads it.
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::vector<Operation> opener_operations(OpenUrl open_url) {
  return {
      {operation_name("shell", "open"),
       [open_url = std::move(open_url)](command::Call& call, command::Resolver resolver) {
         std::string path;
         try {
           path = serde::from_json<OpenArgs>(call.payload.data).path;
           if (!is_web_address(path)) {
             throw Error(fmt::format("Failed to open {}: only web addresses are opened", path));
           }
         } catch (...) {
           resolver.resolve(command::answer_of_failure(std::current_exception()));
           return;
         }
         // The page says whether the browser took the address, so the answer waits for that.
         auto pending = std::make_shared<command::Resolver>(std::move(resolver));
         try {
           open_url(path, [pending, path](const std::optional<std::string>& why_not) {
             pending->resolve(why_not ? command::Answer::error(
                                            fmt::format("Failed to open {}: {}", path, *why_not))
                                      : command::Answer::null());
           });
         } catch (const std::exception& failure) {
           pending->resolve(
               command::Answer::error(fmt::format("Failed to open {}: {}", path, failure.what())));
         }
       }},
  };
}

}  // namespace fernwick::shell::plugins
