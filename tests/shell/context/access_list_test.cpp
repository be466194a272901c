/*
 * Checks which commands a page may call, using the list that PageAccessList::launcher() builds. A
 * query takes a command name and a caller and yields either nothing, so the call may go ahead, or
 * the refusal text. The tests probe that answer by name, prefix and page origin, then count the
 * stored grants behind it. The label matcher is tested on its own at the end.
 */
#include "shell/context/access_list.h"

#include <gtest/gtest.h>

#include <map>

namespace fernwick::shell::context {
namespace {

// The third value says whether the page is local; OnlyTheLocalPageGetsTheGrants passes false there
// and expects a refusal.
const Caller kMain{"Fernwick", "Fernwick", true};
const Caller kConsole{"console", "console", true};

TEST(PageAccessList, GrantsTheShellOperationsOfEveryWindowAndRefusesTheRestByName) {
  const PageAccessList list = PageAccessList::launcher();
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:process|restart", true},
      {"plugin:process|exit", false},
      {"plugin:shell|execute", false},
      {"plugin:shell|open", true},
      {"plugin:shell|kill", false},
      {"plugin:window|set_title", false},
      {"plugin:window|set_focus", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|toggle_maximize", false},
      {"plugin:window|start_resize_dragging", false},
      {"plugin:clipboard-manager|write_text", true},
      {"plugin:clipboard-manager|read_text", true},
      {"plugin:clipboard-manager|write_image", false},
      {"plugin:fs|read_text_file_lines", true},
      {"plugin:fs|read_text_file_lines_next", true},
      {"plugin:fs|write", true},
      {"plugin:fs|write_text_file", false},
      {"plugin:os|platform", false},
      {"plugin:log|log", false},
      {"plugin:deep-link|get_current", true},
      {"plugin:deep-link|register", false},
      // Names are matched whole, with their case.
      {"plugin:process|restart ", false},
      {"plugin:Process|restart", false},
      {"plugin:process", false},
      {"plugin:", false},
  };
  for (const auto& c : cases) {
    for (const Caller& caller : {kMain, kConsole}) {
      const auto refusal = list.refusal(c.name, caller);
      if (c.allowed) {
        EXPECT_FALSE(refusal) << c.name << " from " << caller.window;
      } else {
        // An empty result never equals a string, so this checks both that the command is refused
        // and that the message repeats the name exactly, trailing space included.
        EXPECT_EQ(refusal, std::string("Command ") + c.name + " not allowed by ACL")
            << c.name << " from " << caller.window;
      }
    }
  }
}

TEST(PageAccessList, TheProgramsOwnCommandsAreNotLookedUp) {
  const PageAccessList list = PageAccessList::launcher();
  // A name without the exact lower-case prefix passes even if no such command exists: "Plugin:x|y"
  // gets no refusal, while the bare "plugin:" in the table above does.
  for (const char* name : {"get_all_installations", "no_such_command", "", "Plugin:x|y"}) {
    EXPECT_FALSE(list.refusal(name, kConsole)) << name;
  }
}

TEST(PageAccessList, OnlyTheLocalPageGetsTheGrants) {
  const PageAccessList list = PageAccessList::launcher();
  EXPECT_TRUE(list.refusal("plugin:window|close", {"Fernwick", "Fernwick", false}));
}

TEST(PageAccessList, HoldsTheGrantedNamesOfEachModuleWithTheirRepeatedGrants) {
  const PageAccessList list = PageAccessList::launcher();
  const auto names = list.granted_names();
  EXPECT_EQ(names.size(), 128u);
  std::map<std::string, int> per_module;
  std::size_t grants = 0;
  for (const auto& name : names) {
    // The module name starts after the 7 characters of "plugin:" and ends before the bar. In
    // "plugin:fs|write" the bar is at 9, so substr(7, 2) gives "fs".
    per_module[name.substr(7, name.find('|') - 7)]++;
    grants += list.grants(name).size();
    for (const auto& grant : list.grants(name)) {
      EXPECT_EQ(grant.windows, std::vector<std::string>{"*"});
      EXPECT_TRUE(grant.webviews.empty());
    }
  }
  const std::map<std::string, int> expected = {
      {"app", 8},    {"clipboard-manager", 2}, {"deep-link", 1}, {"dialog", 3}, {"event", 4},
      {"fs", 13},    {"image", 5},             {"menu", 22},     {"path", 8},   {"process", 1},
      {"resources", 1}, {"shell", 1},          {"tray", 12},     {"updater", 4}, {"webview", 5},
      {"window", 38}};
  EXPECT_EQ(per_module, expected);
  // Grants outnumber the 128 names by 26 because a name keeps its repeated grants. The three names
  // below account for 3 + 2 + 1 = 6 of those extras.
  EXPECT_EQ(grants, 154u);
  EXPECT_EQ(list.grants("plugin:dialog|message").size(), 4u);
  EXPECT_EQ(list.grants("plugin:path|join").size(), 3u);
  EXPECT_EQ(list.grants("plugin:shell|open").size(), 2u);
}

// A pattern has to cover the whole label, so "con" fails on "console". In "*so*e" the first star
// takes "con" and the second takes "l"; a star may also take nothing.
TEST(LabelMatches, StarsMatchAnyRun) {
  EXPECT_TRUE(label_matches("*", ""));
  EXPECT_TRUE(label_matches("*", "console"));
  EXPECT_TRUE(label_matches("con*", "console"));
  EXPECT_TRUE(label_matches("*so*e", "console"));
  EXPECT_FALSE(label_matches("con", "console"));
  EXPECT_FALSE(label_matches("*x", "console"));
}

}  // namespace
}  // namespace fernwick::shell::context
