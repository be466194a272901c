#include "game/java/runtime_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::java {
namespace {

TEST(RuntimePlanTest, ContainedLinks) {
  struct LinkCase {
    const char* path;
    const char* target;
    bool contained;
  };
  const LinkCase links[] = {
      {"lib/amd64/server/libjsig.so", "../libjsig.so", true},
      {"bin/ControlPanel", "jcontrol", true},
      {"lib/x", "../../y", false},
      {"x", "../y", false},
      {"lib/x", "/usr/lib/y", false},
      {"lib/x", "", false},
      {"lib/a/x", "../../lib/../y", true},
  };
  for (const auto& c : links) {
    EXPECT_EQ(is_contained_link(c.path, c.target), c.contained) << c.path << " -> " << c.target;
  }
}

TEST(RuntimePlanTest, EntriesAreSortedIntoDirectoriesFilesAndLinks) {
  const auto manifest = decode_runtime_manifest(R"({"files":{
    "bin": {"type": "directory"},
    "bin/java": {"type": "file", "executable": true, "downloads": {
        "lzma": {"sha1": "l", "size": 1, "url": "u1"}, "raw": {"sha1": "r", "size": 2, "url": "u2"}}},
    "COPYRIGHT": {"type": "file", "downloads": {"raw": {"sha1": "c", "size": 3, "url": "u3"}}},
    "lib/server/libjsig.so": {"type": "link", "target": "../libjsig.so"},
    "../escape": {"type": "file", "downloads": {"raw": {"sha1": "e", "size": 1, "url": "u"}}},
    "/abs": {"type": "directory"},
    "lib/out": {"type": "link", "target": "../../outside"},
    "lib/untargeted": {"type": "link"},
    "lib/no-downloads": {"type": "file"},
    "dev/thing": {"type": "socket"}
  }})");
  const auto plan = plan_runtime(manifest);
  EXPECT_THAT(plan.directories, testing::ElementsAre("bin"));
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].path, "COPYRIGHT");
  EXPECT_FALSE(plan.files[0].executable);
  EXPECT_FALSE(plan.files[0].lzma);
  EXPECT_EQ(plan.files[1].path, "bin/java");
  EXPECT_TRUE(plan.files[1].executable);
  EXPECT_EQ(plan.files[1].lzma->url, "u1");
  EXPECT_EQ(plan.files[1].raw.url, "u2");
  ASSERT_EQ(plan.links.size(), 1u);
  EXPECT_EQ(plan.links[0].target, "../libjsig.so");
  EXPECT_THAT(plan.refused, testing::ElementsAre("../escape", "/abs", "dev/thing",
                                                 "lib/no-downloads", "lib/out", "lib/untargeted"));
}

// Each link below stays inside the runtime when its target is read as text. Once every link is
// made, the links on the way decide where a target leads: "z/z/z" is the root itself, so
// "z/z/z/../../.." climbs three folders above it, whichever of the two is made first.
TEST(RuntimePlanTest, LinksAreFollowedThroughTheOtherLinksOfTheFinishedRuntime) {
  struct Case {
    std::string name;
    std::string entries;
    std::vector<std::string> links;
    std::vector<std::string> refused;
  };
  const std::vector<Case> cases{
      {"chain climbing out",
       R"("a":{"type":"link","target":"z/z/z/../../.."},"z/z/z":{"type":"link","target":"../.."})",
       {"z/z/z"},
       {"a"}},
      {"chain made in the other order",
       R"("z":{"type":"link","target":"a/b/c/../../.."},"a/b/c":{"type":"link","target":"../.."})",
       {"a/b/c"},
       {"z"}},
      {"links to links inside",
       R"("bin/jjs":{"type":"link","target":"java"},"bin/java":{"type":"link","target":"../lib/java"},)"
       R"("lib/server/libjsig.so":{"type":"link","target":"../libjsig.so"},"man/ja":{"type":"link","target":"ja_JP.UTF-8"})",
       {"bin/java", "bin/jjs", "lib/server/libjsig.so", "man/ja"},
       {}},
      {"loop",
       R"("l1":{"type":"link","target":"l2"},"l2":{"type":"link","target":"./l1"})",
       {},
       {"l1", "l2"}},
      {"entries below a link",
       R"("d":{"type":"link","target":"lib"},"d/evil":{"type":"file","downloads":{"raw":{"sha1":"e","size":1,"url":"u"}}},)"
       R"("d/sub":{"type":"directory"},"d/sub/l":{"type":"link","target":"x"},"lib":{"type":"directory"})",
       {"d"},
       {"d/evil", "d/sub", "d/sub/l"}},
      {"two links on one path",
       R"("dup":{"type":"link","target":"lib"},"./dup":{"type":"link","target":"bin"})",
       {},
       {"./dup", "dup"}},
      {"a link where a file goes",
       R"("f":{"type":"link","target":"g"},"f/":{"type":"file","downloads":{"raw":{"sha1":"e","size":1,"url":"u"}}})",
       {"f"},
       {"f/"}},
  };
  for (const auto& c : cases) {
    const auto plan = plan_runtime(decode_runtime_manifest(R"({"files":{)" + c.entries + "}}"));
    std::vector<std::string> links;
    for (const auto& link : plan.links) links.push_back(link.path);
    EXPECT_EQ(links, c.links) << c.name;
    EXPECT_EQ(plan.refused, c.refused) << c.name;
  }
}

TEST(RuntimePlanTest, PublishedManifestPlansEveryEntry) {
  FW_REQUIRE_SHARED_FIXTURE(path, "mojang/java_runtime_manifest_jre-legacy_linux_1.8.0_202.json");
  const auto manifest = decode_runtime_manifest(fernwick::test::read_file(path));
  const auto plan = plan_runtime(manifest);
  EXPECT_TRUE(plan.refused.empty());
  EXPECT_EQ(plan.directories.size() + plan.files.size() + plan.links.size(), manifest.files.size());
  EXPECT_TRUE(std::ranges::any_of(
      plan.files, [](const RuntimeFile& f) { return f.path == "bin/java" && f.executable; }));
}

}  // namespace
}  // namespace fernwick::game::java
