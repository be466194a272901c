// The clipboard plugin: text only.
#include <memory>

#include "serde/json.h"
#include "serde/record.h"
#include "shell/plugins/launcher_plugins.h"
#include "shell/plugins/native_shell.h"

namespace fernwick::shell::plugins {
namespace {

struct WriteTextArgs {
  std::string text;
};

}  // namespace
}  // namespace fernwick::shell::plugins

// The specialization has to stand in a namespace that encloses Record, hence the closed and
// reopened plugin namespace, and it must come before from_json<WriteTextArgs> is first used.
template <>
struct fernwick::serde::Record<fernwick::shell::plugins::WriteTextArgs> {
  using T = fernwick::shell::plugins::WriteTextArgs;
  static constexpr std::string_view name = "WriteTextArgs";
  static constexpr auto fields = std::tuple{field("text", &T::text)};
};

namespace fernwick::shell::plugins {

std::vector<Operation> clipboard_operations(NativeShell& native) {
  return {
      {operation_name("clipboard-manager", "read_text"),
       [&native](command::Call&, command::Resolver resolver) {
         // The answer comes through a callback that may run after this body has returned, so the
         // resolver moves to the heap. The shared_ptr also keeps the lambda copyable, as
         // std::function demands.
         auto shared = std::make_shared<command::Resolver>(std::move(resolver));
         native.read_clipboard([shared](command::Answer answer) { shared->resolve(answer); });
       }},
      {operation_name("clipboard-manager", "write_text"),
       [&native](command::Call& call, command::Resolver resolver) {
         WriteTextArgs args;
         // The arguments are read before the resolver is moved away below: the catch still needs
         // it to answer a payload that does not parse.
         try {
           args = serde::from_json<WriteTextArgs>(call.payload.data);
         } catch (...) {
           resolver.resolve(command::answer_of_failure(std::current_exception()));
           return;
         }
         auto shared = std::make_shared<command::Resolver>(std::move(resolver));
         native.write_clipboard(std::move(args.text),
                                [shared](command::Answer answer) { shared->resolve(answer); });
       }},
  };
}

}  // namespace fernwick::shell::plugins
