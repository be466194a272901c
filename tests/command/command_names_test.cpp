/*
 * Checks the fixed list of command names and the exact lookup in it. The list has to be sorted,
 * free of repeats and made of lower-case letters and underscores, and the direct commands have to
 * be part of it.
 */
#include "command/command_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace fernwick::command {
namespace {

TEST(CommandNames, TheVocabularyIsSortedUniqueAndHoldsTheDirectCommands) {
  EXPECT_TRUE(std::ranges::is_sorted(kCommandNames));
  std::set<std::string_view> folders;
  for (const CommandGroup& group : command_groups()) {
    // insert reports false in second when the folder was already there, which catches two groups
    // with the same folder.
    EXPECT_TRUE(folders.insert(group.folder).second) << group.folder;
    EXPECT_TRUE(std::ranges::is_sorted(group.names)) << group.folder;
  }
  // The set drops repeats, so a name listed twice would not count towards kCommandCount.
  EXPECT_EQ(std::set<std::string_view>(kCommandNames.begin(), kCommandNames.end()).size(),
            kCommandCount);
  for (const auto name : kDirectCommandNames) EXPECT_TRUE(is_command_name(name)) << name;
  for (const auto name : kCommandNames) {
    EXPECT_TRUE(std::ranges::all_of(name, [](char c) { return std::islower(c) || c == '_'; }))
        << name;
  }
}

TEST(CommandNames, MatchingIsExact) {
  // The last name is cancel_download, 15 characters, plus a NUL as the 16th; a comparison that
  // stops at the NUL would wrongly accept it.
  const std::pair<std::string, bool> cases[] = {
      {"get_build_info", true},
      {"Get_build_info", false},
      {" get_build_info", false},
      {"get_build_info ", false},
      {"get_build", false},
      {"", false},
      {"social_follow", true},
      {"social_followers", true},
      {"social_followe", false},
      {"get_installation", true},
      {"get_installation_mods", true},
      {std::string("cancel_download\0", 16), false},
  };
  for (const auto& [name, known] : cases) EXPECT_EQ(is_command_name(name), known) << name;
  EXPECT_TRUE(is_direct_command("take_pending_deep_link"));
  EXPECT_FALSE(is_direct_command("cancel_download"));
}

}  // namespace
}  // namespace fernwick::command
