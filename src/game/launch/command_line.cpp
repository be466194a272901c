#include "game/launch/command_line.h"

#include <fmt/format.h>

#include "game/launch/argument_text.h"
#include "util/text/utf8.h"

namespace fernwick::game::launch {
namespace {

constexpr const char* kClientId = "5f2e8c41a9d3b706";

std::string without_dashes(std::string text) {
  std::erase(text, '-');
  return text;
}

/// Appends game arguments, letting a repeated option replace its earlier occurrence. Whether a
/// piece is an option is read from the version file's text before its placeholders are
/// replaced: a value that begins with "--" (a player named "--version") stays a value and never
/// takes the place of an option.
class GameArgumentAppender {
 public:
  explicit GameArgumentAppender(std::vector<std::string>& list)
      : list_(list), option_(list.size(), false) {
    for (std::size_t i = 0; i < list_.size(); ++i) option_[i] = is_option(list_[i]);
  }

  /// `written` is the piece as the version file has it, `replaced` with its placeholders filled.
  void append_checked(std::string_view written, std::string replaced) {
    const bool option = is_option(written);
    if (next_is_value_) {
      next_is_value_ = false;
    } else {
      next_is_value_ = remove_earlier(replaced, option);
    }
    push(std::move(replaced), option);
  }

  void append_pair(std::string option, std::string value) {
    next_is_value_ = remove_earlier(value, false);
    push(std::move(option), true);
    push(std::move(value), false);
  }

 private:
  void push(std::string piece, bool option) {
    list_.push_back(std::move(piece));
    option_.push_back(option);
  }

  /// Looks for an earlier equal entry: an option's earlier occurrence goes together with its
  /// value (the entry after it, unless that is an option); an equal value stays. Answers
  /// whether an equal entry was found.
  bool remove_earlier(std::string_view piece, bool option) {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_[i] != piece || (option && !option_[i])) continue;
      if (!option) return true;
      const std::size_t end = i + 1 < list_.size() && !option_[i + 1] ? i + 2 : i + 1;
      list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i),
                  list_.begin() + static_cast<std::ptrdiff_t>(end));
      option_.erase(option_.begin() + static_cast<std::ptrdiff_t>(i),
                    option_.begin() + static_cast<std::ptrdiff_t>(end));
      return true;
    }
    return false;
  }

  std::vector<std::string>& list_;
  /// Whether each entry of the list is an option, parallel to it.
  std::vector<bool> option_;
  bool next_is_value_ = false;
};

void append_legacy_game_arguments(const PlaceholderMap& values, std::string_view text,
                                  std::vector<std::string>& list) {
  GameArgumentAppender appender(list);
  const auto trimmed = util::text::trim_unicode_whitespace(text);
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    auto end = trimmed.find(' ', start);
    if (end == std::string_view::npos) end = trimmed.size();
    const auto piece = trimmed.substr(start, end - start);
    if (!piece.empty()) appender.append_checked(piece, replace_placeholders(values, piece));
    start = end + 1;
  }
}

void append_modern_game_arguments(const PlaceholderMap& values,
                                  const std::vector<VersionArgument>& entries,
                                  std::vector<std::string>& list) {
  GameArgumentAppender appender(list);
  for (const auto& entry : entries) {
    if (!entry.conditional) {
      appender.append_checked(entry.text, replace_placeholders(values, entry.text));
      continue;
    }
    // Conditional game entries are option pairs whose value only exists for some launches
    // (window size, quick play): a pair is added exactly when its placeholder has a value.
    if (entry.values.size() % 2 != 0) continue;
    for (std::size_t i = 0; i + 1 < entry.values.size();) {
      if (!is_option(entry.values[i])) {
        ++i;
        continue;
      }
      auto replaced = replace_placeholders(values, entry.values[i + 1]);
      if (replaced != entry.values[i + 1]) appender.append_pair(entry.values[i], replaced);
      i += 2;
    }
  }
}

std::expected<std::string, GameError> value_of(const PlaceholderMap& values,
                                               std::string_view placeholder) {
  const auto found = values.find(placeholder);
  if (found == values.end()) {
    return std::unexpected(GameError(GameErrorKind::kMissingVariable, std::string(placeholder)));
  }
  return found->second;
}

}  // namespace

PlaceholderMap launch_placeholders(const LaunchPaths& paths, const LaunchVersion& version,
                                   const LaunchIdentity& identity, const AuthChoice& auth,
                                   const LaunchSettings& settings) {
  PlaceholderMap values;
  values["${library_directory}"] = paths.library_directory;
  values["${classpath}"] = paths.classpath;
  values["${natives_directory}"] = paths.natives_directory;
  values["${version_name}"] = paths.version_name;
  values["${classpath_separator}"] = std::string(1, kClassPathSeparator);
  values["${game_directory}"] = paths.game_directory;
  values["${assets_root}"] = paths.assets_root;
  values["${game_assets}"] = paths.assets_root;
  values["${assets_index_name}"] = version.assets.value_or("");
  values["${auth_session}"] = fmt::format("token:{}:{}", identity.access_token, identity.uuid);
  values["${clientid}"] = kClientId;
  if (auth.session) {
    values["${auth_player_name}"] = auth.session->name;
    values["${auth_uuid}"] = without_dashes(auth.session->uuid);
    values["${auth_access_token}"] = auth.session->access_token;
  } else {
    values["${auth_player_name}"] = identity.player_name;
    values["${auth_uuid}"] = without_dashes(identity.uuid);
    values["${auth_access_token}"] = identity.access_token;
  }
  values["${user_type}"] = identity.kind == AccountKind::kFree ? "legacy" : "msa";
  values["${version_type}"] = kLauncherName;
  values["${user_properties}"] = "{}";
  values["${launcher_name}"] = kLauncherName;
  values["${launcher_version}"] = kLauncherVersion;
  if (settings.window_size && settings.window_size->width != 0) {
    values["${resolution_width}"] = std::to_string(settings.window_size->width);
  }
  if (settings.window_size && settings.window_size->height != 0) {
    values["${resolution_height}"] = std::to_string(settings.window_size->height);
  }
  if (!settings.server.empty()) {
    values["${quickPlayMultiplayer}"] = settings.server;
    values["${server_ip}"] = settings.server;
  }
  return values;
}

std::expected<std::vector<std::string>, GameError> launch_arguments(
    const PlaceholderMap& values, const LaunchVersion& version, const AuthChoice& auth,
    AccountKind account, const LaunchSettings& settings) {
  std::vector<std::string> list;
  list.push_back(fmt::format("-Xmx{}m", settings.memory_mb));
  list.push_back(fmt::format("-Xms{}m", settings.memory_mb));
  list.emplace_back("-Dlog4j2.formatMsgNoLookups=true");
  list.emplace_back("-Dlog4j2.disableJmx=true");
  if (auth.agent_jar) {
    list.push_back(fmt::format("-javaagent:{}={}", *auth.agent_jar, auth.agent_api_root));
  } else if (auth.offline_fallback || account == AccountKind::kFree) {
    for (const char* host : {"auth", "account", "session", "services"}) {
      list.push_back(fmt::format("-Dminecraft.api.{}.host=https://0.0.0.0", host));
    }
  }
  list.emplace_back("-Dfile.encoding=UTF-8");
  if (!settings.loader_jvm_flag.empty()) list.push_back(settings.loader_jvm_flag);
  if (!util::text::trim_unicode_whitespace(settings.java_args).empty()) {
    if (auto pieces = split_arguments(settings.java_args)) {
      list.insert(list.end(), pieces->begin(), pieces->end());
    } else {
      list.push_back(settings.java_args);
    }
  }
  if (version.has_arguments_block) {
    for (const auto& entry : version.jvm) {
      if (!entry.conditional) {
        list.push_back(replace_placeholders(values, entry.text));
      } else if (entry.rules_allow) {
        list.insert(list.end(), entry.values.begin(), entry.values.end());
      }
    }
  }
  if (!version.has_arguments_block || version.minecraft_arguments) {
    const char* fixed[][2] = {
        {"-Djava.library.path={}", "${natives_directory}"},
        {"-Dminecraft.launcher.brand={}", "${launcher_name}"},
        {"-Dminecraft.launcher.version={}", "${launcher_version}"},
    };
    for (const auto& [pattern, placeholder] : fixed) {
      auto value = value_of(values, placeholder);
      if (!value) return std::unexpected(value.error());
      list.push_back(fmt::format(fmt::runtime(pattern), *value));
    }
    auto classpath = value_of(values, "${classpath}");
    if (!classpath) return std::unexpected(classpath.error());
    list.emplace_back("-cp");
    list.push_back(*classpath);
  }
  list.push_back(version.main_class);
  if (version.minecraft_arguments) {
    append_legacy_game_arguments(values, *version.minecraft_arguments, list);
  }
  if (version.has_arguments_block) append_modern_game_arguments(values, version.game, list);
  if (settings.fullscreen.value_or(false)) list.emplace_back("--fullscreen");
  return list;
}

}  // namespace fernwick::game::launch
