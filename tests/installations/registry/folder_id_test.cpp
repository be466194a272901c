/*
 * Checks how an installation's name becomes a folder name: folder_id_base turns the text into one
 * path component, and unique_folder_id numbers it when the caller's predicate says it is taken.
 * Each id from the table must also pass is_safe_folder_id, so the two have to agree.
 */
#include "installations/registry/folder_id.h"

#include <set>

#include <gtest/gtest.h>

namespace fernwick::installations::registry {
namespace {

TEST(FolderId, HostileTextsBecomeOneSafeComponent) {
  const struct {
    std::string text;
    std::string id;
  } cases[] = {
      {"Survival", "Survival"},
      {"a:b", "ab"},
      {"", "installation"},
      {"   ", "installation"},
      {".", "installation"},
      {"..", "installation"},
      {"../../etc", "_.._etc"},
      {"a/b", "a_b"},
      {"a\\b", "a_b"},
      {std::string("a\0b", 3), "a_b"},
      {"..\\..\\x", "_.._x"},
      {".store", "store"},
      {" . .x", "x"},
      {"/", "_"},
      {"CON", "CON_"},
      {"nul.txt", "nul_.txt"},
      {"com1", "com1_"},
      {"COM10", "COM10"},
      {"D:\\Games\\MC", "D_Games_MC"},
      {std::string(98, 'x') + "\xC3\xA9\xC3\xA9", std::string(98, 'x') + "\xC3\xA9"},
  };
  // In "../../etc" the slashes become underscores and the leading dots go, leaving "_.._etc". The
  // last text has 102 bytes and comes back with 100, cut between two characters and not inside
  // one.
  for (const auto& c : cases) {
    const std::string id = folder_id_base(c.text);
    EXPECT_EQ(id, c.id) << c.text;
    EXPECT_TRUE(is_safe_folder_id(id)) << c.text;
  }
  EXPECT_FALSE(is_safe_folder_id(".."));
  EXPECT_FALSE(is_safe_folder_id("a/b"));
}

TEST(FolderId, EqualNamesGetDistinctIds) {
  std::set<std::string> taken;
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(unique_folder_id(folder_id_base("Survival"), [&](std::string_view id) {
      return taken.contains(std::string(id));
    }));
    taken.insert(ids.back());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"Survival", "Survival (1)", "Survival (2)"}));
}

}  // namespace
}  // namespace fernwick::installations::registry
