// The deep-link plugin: the links this run was started with.
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "shell/plugins/launcher_plugins.h"

namespace fernwick::shell::plugins {

std::vector<Operation> deep_link_operations(std::function<std::vector<std::string>()> links) {
  return {
      {operation_name("deep-link", "get_current"),
       [links = std::move(links)](command::Call&, command::Resolver resolver) {
         // The links are asked for on each call, not at registration, and an unset function counts
         // as no links. None gives null rather than []; a single link still gives a list of one.
         const auto current = links ? links() : std::vector<std::string>{};
         resolver.resolve(current.empty() ? command::Answer::null()
                                          : command::Answer::json(serde::to_json(current)));
       }},
  };
}

}  // namespace fernwick::shell::plugins
