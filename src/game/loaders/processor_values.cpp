/*
 * Builds the table of values an installer's processors use and puts those values into their
 * argument texts. resolve_processor_values fills the table from the setting and the profile, and
 * substitute_argument looks keys up in such a table. Both turn a bracketed coordinate into a
 * library path through library_file, and the first failure ends either call with an error text
 * instead of a partial result.
 */
#include "game/loaders/processor_values.h"

#include <fmt/format.h>

#include "game/loaders/maven_path.h"

namespace fernwick::game::loaders {
namespace {

// The length check stops a lone quote from matching as both ends, and keeps size() - 2 in the
// callers from wrapping around.
bool enclosed(std::string_view text, char open, char close) {
  return text.size() >= 2 && text.front() == open && text.back() == close;
}

std::expected<std::string, std::string> library_file(std::string_view coordinate,
                                                     const std::filesystem::path& libraries_dir) {
  auto relative = artifact_relative_path(coordinate);
  if (!relative) return std::unexpected(relative.error());
  return (libraries_dir / *relative).string();
}

}  // namespace

std::expected<std::map<std::string, std::string>, std::string> resolve_processor_values(
    const InstallProfile& profile, const ProcessorSetting& setting,
    const InstallerEntryExtractor& extract) {
  // These go in first, so a profile entry with the same key replaces the built-in value in the
  // loop below.
  std::map<std::string, std::string> values{
      {"SIDE", setting.side},
      {"MINECRAFT_JAR", setting.minecraft_jar.string()},
      {"MINECRAFT_VERSION", setting.minecraft_version},
      {"ROOT", setting.game_dir.string()},
      {"INSTALLER", setting.installer.string()},
      {"LIBRARY_DIR", setting.libraries_dir.string()},
  };
  for (const auto& [key, sided] : profile.data) {
    // Any side other than exactly "server" takes the client value.
    const std::string& value = setting.side == "server" ? sided.server : sided.client;
    if (enclosed(value, '[', ']')) {
      auto path =
          library_file(std::string_view(value).substr(1, value.size() - 2), setting.libraries_dir);
      if (!path)
        return std::unexpected(fmt::format("Forge install data {}: {}", key, path.error()));
      values[key] = *path;
    } else if (enclosed(value, '\'', '\'')) {
      values[key] = value.substr(1, value.size() - 2);
    } else {
      // Every leading slash goes, so "/data/x.bin" is asked for as "data/x.bin".
      std::string_view entry = value;
      while (entry.starts_with('/')) entry.remove_prefix(1);
      auto path = extract(entry);
      if (!path)
        return std::unexpected(fmt::format("Forge install data {}: {}", key, path.error()));
      values[key] = path->string();
    }
  }
  return values;
}

std::expected<std::string, std::string> substitute_argument(
    std::string_view argument, const std::map<std::string, std::string>& values,
    const std::filesystem::path& libraries_dir) {
  // Brackets count only around the whole argument; inside a longer text they are copied as they
  // stand.
  if (enclosed(argument, '[', ']'))
    return library_file(argument.substr(1, argument.size() - 2), libraries_dir);
  auto bad = [&](std::string_view why) {
    return std::unexpected(fmt::format("Processor argument {}: {}", argument, why));
  };
  std::string out;
  // With ROOT as /g, "--out={ROOT}/'{x}'" becomes "--out=/g/{x}". Inserted values are not scanned
  // again, so braces or backslashes in a path survive.
  for (std::size_t at = 0; at < argument.size(); ++at) {
    const char c = argument[at];
    if (c == '\\') {
      if (at + 1 == argument.size()) return bad("ends with an escape");
      out += argument[++at];
      continue;
    }
    if (c != '{' && c != '\'') {
      out += c;
      continue;
    }
    const char close = c == '{' ? '}' : '\'';
    std::string key;
    bool closed = false;
    // Stops on the closing mark, which the outer loop's increment then skips. A backslash as the
    // very last character joins the key, and the text fails as unclosed.
    for (++at; at < argument.size(); ++at) {
      const char d = argument[at];
      if (d == '\\' && at + 1 < argument.size()) {
        key += argument[++at];
      } else if (d == close) {
        closed = true;
        break;
      } else {
        key += d;
      }
    }
    if (!closed) return bad(fmt::format("unclosed {}", c));
    if (c == '\'') {
      out += key;
      continue;
    }
    auto found = values.find(key);
    if (found == values.end()) return bad(fmt::format("no value for {}", key));
    out += found->second;
  }
  return out;
}

}  // namespace fernwick::game::loaders
