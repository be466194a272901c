#include "game/loaders/installer_java.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;

/// A machine whose own Java (JAVA_HOME) says `version`, and an index of runtimes that publishes
/// none for this machine.
class SystemJavaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string origin = server_.url("/");
    origin.pop_back();
    ::setenv("FERNWICK_HOST_MAP", ("https://launchermeta.mojang.com=" + origin).c_str(), 1);
    server_.on("GET", "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json")
        .reply(FakeResponse::json(R"({"linux": {}})"));
  }
  void TearDown() override {
    ::unsetenv("FERNWICK_HOST_MAP");
    ::unsetenv("JAVA_HOME");
  }

  /// JAVA_HOME/bin/java answering -version with `version`; its path.
  std::string system_java(const std::string& version) {
    const fs::path java = home_ / version / "bin" / "java";
    test::write_file(java,
                     "#!/bin/sh\necho 'openjdk version \"" + version + "\" 2024-01-16' >&2\n");
    fs::permissions(java, fs::perms::owner_all);
    ::setenv("JAVA_HOME", (home_ / version).c_str(), 1);
    return java.string();
  }

  std::expected<std::string, install::ClientDownloaderError> ensure(const std::string& hint) {
    return test::run_async(ensure_runtime_java("jre-legacy", hint, game_.path(), nullptr));
  }

  test::FakeHttpServer server_;
  test::TempFolder home_{"system-java"};
  test::TempFolder game_{"system-java-game"};
};

// With nothing published for this machine, the machine's own Java stands in only when it runs
// what the version asks for, and the log says which Java that is.
TEST_F(SystemJavaTest, TheSystemJavaStandsInOnlyWhenItsVersionFits) {
  struct Case {
    const char* system;
    const char* hint;
    bool taken;
  };
  const Case cases[] = {
      {"1.8.0_392", "8", true}, {"17.0.9", "17", true},     {"21.0.1", "17", true},
      {"17.0.9", "8", false},   {"1.8.0_392", "17", false}, {"17.0.9", "21", false},
      {"1.8.0_392", "", true},
  };
  for (const auto& c : cases) {
    const std::string java = system_java(c.system);
    test::LogCapture log;
    const auto chosen = ensure(c.hint);
    const std::string label = std::string(c.system) + " for " + c.hint;
    const std::string found =
        std::string(c.system).starts_with("1.8") ? "8" : std::string(c.system).substr(0, 2);
    if (c.taken) {
      ASSERT_TRUE(chosen.has_value()) << label << ": " << chosen.error().what();
      EXPECT_EQ(*chosen, java) << label;
      bool named = false;
      for (const auto& record : log.records())
        named = named || record.text ==
                             "No jre-legacy runtime is published for this platform, "
                             "using the system Java " +
                                 java + " (Java " + found + ")";
      EXPECT_TRUE(named) << label;
    } else {
      ASSERT_FALSE(chosen.has_value()) << label;
      EXPECT_EQ(std::string(chosen.error().what()),
                "An unexpected error has ocurred. No Java " + std::string(c.hint) +
                    " runtime is published for this platform, and the system Java " + java +
                    " is Java " + found + " (Java " + c.hint +
                    (std::string(c.hint) == "8" ? "" : " or newer") + " is needed)")
          << label;
    }
  }
}

// Offline, with no runtime folder of the component: the runtime list cannot be had (its
// connection closes unanswered, or it answers 500), and the machine's Java stands in under the
// same check, one warning naming the failed request; a Java that does not fit fails saying that
// the runtime needs the network. A runtime folder left half-way keeps the request's own failure.
TEST_F(SystemJavaTest, WithoutTheRuntimeListTheSystemJavaStandsInForARuntimeNeverInstalled) {
  struct Case {
    const char* name;
    bool dropped;  ///< the list's connection closes unanswered; else it answers 500
    const char* system;
    bool half_installed;
    bool taken;
  };
  const Case cases[] = {
      {"unanswered, Java 17", true, "17.0.9", false, true},
      {"500, Java 21", false, "21.0.1", false, true},
      {"unanswered, Java 8", true, "1.8.0_392", false, false},
      {"500, Java 8", false, "1.8.0_392", false, false},
      {"500, a runtime folder left half-way", false, "17.0.9", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.on("GET", "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json")
        .reply(c.dropped ? FakeResponse::drop() : FakeResponse::text(500, "down"));
    std::error_code ignored;
    fs::remove_all(game_.path() / "runtime", ignored);
    if (c.half_installed) fs::create_directories(game_.path() / "runtime" / "java-runtime-gamma");
    const std::string java = system_java(c.system);
    test::LogCapture log;
    const auto chosen =
        test::run_async(ensure_runtime_java("java-runtime-gamma", "17", game_.path(), nullptr));
    std::vector<std::string> warnings;
    for (const auto& record : log.records())
      if (record.level == "warning" && record.text.starts_with("The Java runtime"))
        warnings.push_back(record.text);
    const std::string request = "Java runtime list";
    if (c.taken) {
      ASSERT_TRUE(chosen.has_value()) << chosen.error().what();
      EXPECT_EQ(*chosen, java);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_TRUE(warnings[0].starts_with(
          "The Java runtime java-runtime-gamma is not installed and its list cannot be had (" +
          request))
          << warnings[0];
      EXPECT_TRUE(warnings[0].ends_with("), using the system Java " + java + " (Java " +
                                        std::string(c.system).substr(0, 2) + ")"))
          << warnings[0];
      continue;
    }
    ASSERT_FALSE(chosen.has_value());
    const std::string text = chosen.error().what();
    if (c.half_installed) {
      EXPECT_TRUE(text.starts_with("An unexpected error has ocurred. " + request)) << text;
      EXPECT_TRUE(fs::is_directory(game_.path() / "runtime" / "java-runtime-gamma"));
    } else {
      EXPECT_TRUE(
          text.starts_with("The Java runtime java-runtime-gamma is not installed and "
                           "needs the network to download: " +
                           request))
          << text;
      EXPECT_TRUE(
          text.ends_with("; the system Java " + java + " is Java 8 (Java 17 or newer is needed)"))
          << text;
    }
  }
}

TEST_F(SystemJavaTest, ASystemJavaThatDoesNotStartIsNoStandIn) {
  ::setenv("JAVA_HOME", (home_ / "none").c_str(), 1);
  ::setenv("PATH", home_.path().c_str(), 1);  // no java there either
  const auto chosen = ensure("8");
  ASSERT_FALSE(chosen.has_value());
  EXPECT_EQ(std::string(chosen.error().what()),
            "An unexpected error has ocurred. No Java 8 runtime is published for this platform, "
            "and the system Java java cannot be started (Java 8 is needed)");
}

}  // namespace
}  // namespace fernwick::game::loaders
