#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fernwick::test {

/// A new installation as the page sends it to `add_installation`: the launcher picks its id.
inline nlohmann::json new_installation_json(const std::string& name, const std::string& version) {
  return {{"id", ""},
          {"name", name},
          {"version", version},
          {"version_type", "release"},
          {"java_settings", nlohmann::json::object()},
          {"window_settings", nlohmann::json::object()},
          {"other_settings", nlohmann::json::object()},
          {"played_time", 0},
          {"create_time", 0},
          {"last_launch_time", 0}};
}

/// installations.json holding one installation, the current one, with its own game directory.
inline nlohmann::json one_installation_file(const std::string& id, const std::string& version,
                                            const std::string& game_directory) {
  nlohmann::json installation = new_installation_json(id, version);
  installation["id"] = id;
  installation["game_directory"] = game_directory;
  return {{"installations", {installation}}, {"current_installation", id}};
}

}  // namespace fernwick::test
