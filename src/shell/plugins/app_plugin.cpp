// The core "app" module: what the application is.
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "shell/context/app_context.h"
#include "shell/plugins/launcher_plugins.h"

namespace fernwick::shell::plugins {

std::vector<Operation> app_operations(const context::AppContext& context) {
  // The text is copied out of the context while the list is built, so the operations hold no
  // reference to it and answer the same value on each call. It goes out as JSON: version 1.2 as
  // "1.2", quotes included.
  const auto answer_text = [](std::string text) {
    return [text = std::move(text)](command::Call&, command::Resolver resolver) {
      resolver.resolve(command::Answer::json(serde::to_json(text)));
    };
  };
  return {
      {operation_name("app", "name"), answer_text(context.package.name)},
      {operation_name("app", "version"), answer_text(context.identity.version)},
      {operation_name("app", "identifier"), answer_text(context.identity.identifier)},
  };
}

}  // namespace fernwick::shell::plugins
