// Every command the page calls (ui/src/bridge/commands.ts, the one list the page's `call`
// accepts) is one of the backend's command names, and the built launcher answers it once the
// area that owns it is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_list.h"
#include "command/command_names.h"

namespace fernwick::app {
namespace {

std::vector<std::string> page_commands() {
  std::ifstream in(FERNWICK_PAGE_COMMANDS);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto start = text.find("PAGE_COMMANDS = [");
  const auto end = text.find("] as const", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string list = text.substr(start, end - start);
  std::vector<std::string> names;
  const std::regex quoted("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

std::string owning_folder(std::string_view name) {
  for (const auto& group : command::command_groups()) {
    for (const auto candidate : group.names) {
      if (candidate == name) return std::string(group.folder);
    }
  }
  return {};
}

TEST(PageCommands, EveryCalledNameIsACommandAndBuiltWhereItsAreaIs) {
  const auto names = page_commands();
  ASSERT_GT(names.size(), 10u) << "could not read " << FERNWICK_PAGE_COMMANDS;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "a name is listed twice";

  std::set<std::string> registered;
  for (const auto& entry : all_commands()) registered.emplace(entry.name);
  std::set<std::string> built_areas;
  for (const auto& area : area_commands()) built_areas.emplace(area.folder);

  std::vector<std::string> awaiting;
  for (const auto& name : names) {
    EXPECT_TRUE(command::is_command_name(name)) << name << " is not a command the backend knows";
    const std::string folder = owning_folder(name);
    if (built_areas.contains(folder)) {
      EXPECT_TRUE(registered.contains(name))
          << name << " belongs to " << folder << " but is not registered";
    } else if (!registered.contains(name)) {
      awaiting.push_back(name + " (" + folder + ")");
    }
  }
  std::ostringstream note;
  for (const auto& name : awaiting) note << ' ' << name;
  RecordProperty("awaiting_areas", note.str());
  if (!awaiting.empty())
    std::cout << "called by the page, area not built yet:" << note.str() << '\n';
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every message key the social, skin and co-op commands can answer (a quoted "social.…",
// "skins.…" or "lobby.…" key anywhere in the backend's sources) has its sentence in the page's
// table of message keys, whose sentences the locale files must all hold (the page's types check
// that).
TEST(PageCommands, EveryMessageKeyOfTheSocialSkinAndCoopCommandsHasASentence) {
  const std::string errors = read_text(FERNWICK_PAGE_ERRORS);
  ASSERT_NE(errors.find("MESSAGE_KEYS"), std::string::npos)
      << "could not read " << FERNWICK_PAGE_ERRORS;
  const std::regex key("\"((?:social|skins|lobby)\\.[a-z]+\\.[A-Za-z]+)\"");
  std::set<std::string> keys;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(FERNWICK_BACKEND_SOURCES)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const std::string text = read_text(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), key);
         it != std::sregex_iterator(); ++it)
      keys.insert((*it)[1]);
  }
  EXPECT_FALSE(keys.empty()) << "no message key found under " << FERNWICK_BACKEND_SOURCES;
  for (const auto& name : keys) {
    EXPECT_NE(errors.find("[\"" + name + "\","), std::string::npos)
        << name << " is answered by the backend but the page has no sentence for it";
  }
}

}  // namespace
}  // namespace fernwick::app
