#include "import/instance/ini_file.h"

#include <vector>

#include "import/instance/qsettings_value.h"
#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace {

// White space but the line feed: a QSettings line continued by a backslash or a quote holds
// its line breaks, and a key or section name that ends in one keeps it as written.
std::string_view trim_ini_blanks(std::string_view text) {
  return util::text::trim_any_of(text, " \t\r\v\f");
}

/// MultiMC's lines: one per line break, each up to its first "#" that no backslash escapes.
std::vector<std::string_view> multimc_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    for (std::size_t hash = line.find('#'); hash != std::string_view::npos;
         hash = line.find('#', hash + 1)) {
      if (hash == 0 || line[hash - 1] != '\\') {
        line = line.substr(0, hash);
        break;
      }
    }
    if (!(line = trim_ini_blanks(line)).empty()) lines.push_back(line);
  }
  return lines;
}

std::string multimc_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) break;  // a backslash at the end stands for nothing
    switch (value[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      default: out += value[i]; break;
    }
  }
  return out;
}

/// Sorts "key=value" lines into their sections; a line that is neither a header nor holds "="
/// is skipped. `general` names the section that the keys before any header belong to, when
/// they belong to one.
template <class Value>
IniFile sort_lines(const std::vector<std::string_view>& lines, Value value,
                   std::optional<std::string_view> general = std::nullopt) {
  IniFile file;
  IniSection* current = general ? &file.sections[std::string(*general)] : &file.loose;
  for (const std::string_view line : lines) {
    if (line.front() == '[' && line.back() == ']') {
      std::string name(trim_ini_blanks(line.substr(1, line.size() - 2)));
      if (general && util::text::equals_ascii_ci(name, *general)) name = *general;
      current = &file.sections[name];
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    (*current)[std::string(trim_ini_blanks(line.substr(0, equals)))] =
        value(line.substr(equals + 1));
  }
  return file;
}

const std::string* config_version(const IniFile& file) {
  for (const IniSection* keys : {&file.loose, file.section("General")}) {
    if (keys == nullptr) continue;
    if (const auto found = keys->find("ConfigVersion"); found != keys->end()) return &found->second;
  }
  return nullptr;
}

/// Prism reads a value of a file written before its settings format 1.2 without one pair of
/// double quotes around it when it holds ";", "=" or ",": the quotes its older writers put
/// around such values, which a program given the value must not see.
std::string without_enclosing_quotes(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
      value.find_first_of(";=,") != std::string::npos) {
    value.pop_back();
    value.erase(0, 1);
  }
  return value;
}

}  // namespace

const IniSection* IniFile::section(std::string_view name) const {
  const auto found = sections.find(name);
  return found == sections.end() ? nullptr : &found->second;
}

IniFile parse_ini(std::string_view text) {
  text = util::text::without_utf8_bom(text);
  // QSettings keeps the keys before any header and those of [General] (in any case) together,
  // and ends a line at a carriage return, a line feed or both: ConfigVersion is looked for as it
  // reads the file, whichever line ends the file was written with.
  IniFile qsettings = sort_lines(qsettings_lines(text), qsettings_value, "General");
  if (const std::string* version = config_version(qsettings)) {
    if (*version == "1.1") {
      for (auto& section : qsettings.sections) {
        for (auto& [key, value] : section.second) value = without_enclosing_quotes(value);
      }
    }
    return qsettings;
  }
  return sort_lines(multimc_lines(text), [](std::string_view value) {
    return without_enclosing_quotes(multimc_value(trim_ini_blanks(value)));
  });
}

}  // namespace fernwick::import::instance
