/*
 * Checks which library files a version needs on a given machine and where they come from.
 * plan_library_jobs filters the list by rules, platform and path, then yields download jobs plus
 * the native jars grouped by classifier. natives_classifier picks the classifier for older entries
 * that have a "natives" map, and fill_library_artifacts writes missing artifacts into the list
 * itself. The machine is passed in for the first two, while the last one uses the machine the test
 * runs on.
 */
#include "game/install/library_jobs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/versions/library.h"
#include "serde/json.h"

namespace fernwick::game::install {
namespace {

using versions::Library;

std::vector<Library> libraries(std::string_view json) {
  return serde::from_json<std::vector<Library>>(json);
}

// Joins address and target into one string, so a mismatch shows both and the order of the jobs is
// compared too.
std::vector<std::string> urls(const LibraryPlan& plan) {
  std::vector<std::string> found;
  for (const auto& job : plan.jobs) found.push_back(job.url + " -> " + job.path.generic_string());
  return found;
}

constexpr versions::RuleMachine kLinux{"linux", "x86_64"};

TEST(LibraryJobsTest, OnlyWhatThisMachineNeedsIsQueued) {
  // Each entry tests one decision. The first six concern the machine: rules, classifiers in the
  // name and the older "natives" map. The next ones concern the address: none, a repository, a
  // bare base, an empty one and addresses that do not end in the file's name. The last three
  // cannot give a usable target and are left out.
  const auto listed = libraries(R"([
    {"name":"a:plain:1","downloads":{"artifact":{"path":"a/plain/1/plain-1.jar","sha1":"s","size":1,"url":"https://l/a/plain/1/plain-1.jar"}}},
    {"name":"a:natives:1:natives-linux","downloads":{"artifact":{"path":"a/n-linux.jar","sha1":"","size":2,"url":"https://l/a/n-linux.jar"}},
     "rules":[{"action":"allow","os":{"name":"linux"}}]},
    {"name":"a:natives:1:natives-windows","downloads":{"artifact":{"path":"a/n-win.jar","sha1":"","size":2,"url":"https://l/a/n-win.jar"}},
     "rules":[{"action":"allow","os":{"name":"windows"}}]},
    {"name":"a:natives:1:natives-linux-arm64","downloads":{"artifact":{"path":"a/n-arm.jar","sha1":"","size":2,"url":"https://l/a/n-arm.jar"}},
     "rules":[{"action":"allow","os":{"name":"linux"}}]},
    {"name":"a:old:2","natives":{"linux":"natives-linux","windows":"natives-windows-${arch}"},
     "downloads":{"classifiers":{"natives-linux":{"path":"a/old-linux.jar","sha1":"","size":3,"url":"https://l/a/old-linux.jar"},
                                 "natives-windows-64":{"path":"a/old-win.jar","sha1":"","size":3,"url":"https://l/a/old-win.jar"},
                                 "sources":{"path":"a/old-src.jar","sha1":"","size":3,"url":"https://l/a/old-src.jar"}}}},
    {"name":"a:osx-only:1","downloads":{"artifact":{"path":"a/osx.jar","sha1":"","size":1,"url":"https://l/a/osx.jar"}},
     "rules":[{"action":"allow","os":{"name":"osx"}}]},
    {"name":"a:no-downloads:3"},
    {"name":"a:from-repo:4","url":"https://maven.example/releases///"},
    {"name":"a:base-url:5","downloads":{"artifact":{"path":"a/base-url/5/base-url-5.jar","sha1":"","size":0,"url":"https://maven.example/"}}},
    {"name":"a:no-url:6","downloads":{"artifact":{"path":"a/no-url/6/no-url-6.jar","sha1":"","size":0,"url":""}}},
    {"name":"a:release:9","downloads":{"artifact":{"path":"a/release/9/release-9.jar","sha1":"","size":0,"url":"https://files.example/releases/v9/release-all.jar"}}},
    {"name":"a:link:10","downloads":{"artifact":{"path":"a/link/10/link-10.jar","sha1":"","size":0,"url":"https://files.example/get?id=10"}}},
    {"name":"a:escape:7","downloads":{"artifact":{"path":"../../../etc/cron.d/x","sha1":"","size":1,"url":"https://l/x"}}},
    {"name":"a:absolute:8","downloads":{"artifact":{"path":"/etc/x.jar","sha1":"","size":1,"url":"https://l/x.jar"}}},
    {"name":"bad-name"}
  ])");

  const LibraryPlan plan = plan_library_jobs(listed, "/g/libraries", kLinux);

  // The arm64 natives pass their rule, which only asks for linux, and are dropped because the
  // classifier does not suit x86_64. An address ending in a slash is taken as a repository and
  // gets the Maven path appended, and an empty one falls back to libraries.minecraft.net.
  // "../../../etc/cron.d/x" and "/etc/x.jar" would land outside the libraries folder and get no
  // job.
  EXPECT_EQ(urls(plan),
            (std::vector<std::string>{
                "https://l/a/plain/1/plain-1.jar -> /g/libraries/a/plain/1/plain-1.jar",
                "https://l/a/n-linux.jar -> /g/libraries/a/n-linux.jar",
                "https://l/a/old-linux.jar -> /g/libraries/a/old-linux.jar",
                "https://libraries.minecraft.net/a/no-downloads/3/no-downloads-3.jar -> "
                "/g/libraries/a/no-downloads/3/no-downloads-3.jar",
                "https://maven.example/releases/a/from-repo/4/from-repo-4.jar -> "
                "/g/libraries/a/from-repo/4/from-repo-4.jar",
                "https://maven.example/a/base-url/5/base-url-5.jar -> "
                "/g/libraries/a/base-url/5/base-url-5.jar",
                "https://libraries.minecraft.net/a/no-url/6/no-url-6.jar -> "
                "/g/libraries/a/no-url/6/no-url-6.jar",
                // Addresses whose last segment is not the file's name are the file's own.
                "https://files.example/releases/v9/release-all.jar -> "
                "/g/libraries/a/release/9/release-9.jar",
                "https://files.example/get?id=10 -> /g/libraries/a/link/10/link-10.jar",
            }));
  // New and old style natives end up under the same key, in list order: one names its classifier
  // in the library name, the other through its "natives" map. Ordinary jars do not appear here.
  ASSERT_EQ(plan.natives.size(), 1u);
  EXPECT_EQ(plan.natives.at("natives-linux"),
            (std::vector<std::filesystem::path>{"/g/libraries/a/n-linux.jar",
                                                "/g/libraries/a/old-linux.jar"}));
}

TEST(LibraryJobsTest, NativesClassifierFollowsTheMachine) {
  const auto old = libraries(
      R"([{"name":"a:b:1","natives":{"windows":"natives-windows-${arch}","linux":"natives-linux"}}])");
  // ${arch} becomes the word size, not the name of the architecture: x86 gives 32 and x86_64 gives
  // 64. The linux value has no placeholder and is used as it stands.
  EXPECT_EQ(natives_classifier(old[0], {"windows", "x86"}), "natives-windows-32");
  EXPECT_EQ(natives_classifier(old[0], {"windows", "x86_64"}), "natives-windows-64");
  EXPECT_EQ(natives_classifier(old[0], kLinux), "natives-linux");
  // A system missing from the map gives an empty string, meaning that the library has no natives
  // there.
  EXPECT_EQ(natives_classifier(old[0], {"osx", "x86_64"}), "");
}

TEST(LibraryJobsTest, FillingArtifactsGivesLibrariesWithoutDownloadsTheirRepositoryAddress) {
  auto listed = libraries(R"([
    {"name":"net.x:lib:1","url":"https://maven.example/"},
    {"name":"net.x:plain:2"},
    {"name":"net.x:natives:3","natives":{"linux":"natives-linux"}},
    {"name":"net.x:forbidden:4","rules":[{"action":"allow","os":{"name":"osx"}}]},
    {"name":"short:name"}
  ])");
  // A copy from before the call, because the list is changed in place and the untouched entries
  // are compared with it.
  const auto before = listed;

  fill_library_artifacts(listed);

  ASSERT_TRUE(listed[0].downloads && listed[0].downloads->artifact);
  EXPECT_EQ(listed[0].downloads->artifact->path, "net/x/lib/1/lib-1.jar");
  EXPECT_EQ(listed[0].downloads->artifact->url, "https://maven.example/net/x/lib/1/lib-1.jar");
  EXPECT_EQ(listed[0].downloads->artifact->sha1, "");
  // The address stays empty when the library names no repository. Planning accepts that: a:no-url
  // above shows an empty address turning into one at libraries.minecraft.net.
  EXPECT_EQ(listed[1].downloads->artifact->url, "");
  // An entry with a "natives" map gets no main artifact, since that would ask for a plain jar the
  // entry never mentions.
  EXPECT_EQ(listed[2], before[2]);
  // Two name parts do not give a Maven path, so there is nothing to fill in.
  EXPECT_EQ(listed[4], before[4]);
  // On this machine (linux) the osx-only library is not admitted and stays as it was.
  EXPECT_EQ(listed[3], before[3]);
}

}  // namespace
}  // namespace fernwick::game::install
