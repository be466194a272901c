/*
 * Reads lobby records from JSON and compares either what they write back or the exact error text.
 * Together the cases fix which fields may be missing, which values stand in for them, and which
 * kinds and loaders are refused.
 */
#include "coop/api/lobby_records.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/read_error.h"

namespace fernwick::coop::api {
namespace {

using test::read_error;

// Shared content records read what the service may leave out, and refuse kinds and loaders
// the launcher does not know instead of taking them for something else.
TEST(LobbyRecordsTest, ContentEntriesAndRuntimesReadWhatMayBeLeftOutAndRefuseUnknownKinds) {
  const auto entry =
      serde::from_json<ModRef>(R"({"source":"modrinth","project_id":"P","version_id":"V"})");
  // The three fields left out are written back with their defaults: two empty texts and the kind
  // "mod".
  EXPECT_EQ(serde::to_json(entry),
            R"({"source":"modrinth","project_id":"P","version_id":"V","file_name":"","name":"",)"
            R"("kind":"mod"})");
  struct Case {
    std::string json;
    std::string error;
  };
  // "no error" is what read_error gives when reading succeeds. The column is where the reader
  // stood when it gave up: 69 is the closing quote of "bogus", while 38 is the closing brace,
  // since a missing field is known only at the end of the object.
  const std::vector<Case> mod_refs = {
      {R"({"source":"modrinth","project_id":"P","version_id":"V","kind":"shader"})", "no error"},
      {R"({"source":"modrinth","project_id":"P","version_id":"V","kind":"bogus"})",
       "unknown variant `bogus`, expected one of `mod`, `resourcepack`, `shader` at line 1 "
       "column 69"},
      {R"({"source":"modrinth","project_id":"P"})",
       "missing field `version_id` at line 1 column 38"},
  };
  for (const auto& c : mod_refs) EXPECT_EQ(read_error<ModRef>(c.json), c.error) << c.json;

  // A loader without a version is accepted. An unknown kind fails at its own value, column 16,
  // before the rest is read.
  const std::vector<Case> runtimes = {
      {R"({"kind":"loader","mc_version":"1.20.1","loader":{"type":"quilt"}})", "no error"},
      {R"({"kind":"loader","mc_version":"1.20.1","loader":{"type":"spigot"}})",
       "unknown variant `spigot`, expected one of `vanilla`, `fabric`, `forge`, `neoforge`, "
       "`quilt` at line 1 column 64"},
      {R"({"kind":"hybrid","mc_version":"1.20.1"})",
       "unknown variant `hybrid`, expected one of `vanilla`, `loader`, `modpack` at line 1 column "
       "16"},
  };
  for (const auto& c : runtimes) EXPECT_EQ(read_error<LobbyRuntime>(c.json), c.error) << c.json;
}

// Only `compatible` is required; a verdict that says nothing of a check must not pass for a
// checked one.
TEST(LobbyRecordsTest, AVerdictWithoutMismatchesOrCheckedReadsAsUnchecked) {
  const auto verdict = serde::from_json<Compatibility>(R"({"compatible":false})");
  EXPECT_EQ(serde::to_json(verdict), R"({"compatible":false,"mismatches":[],"checked":false})");
  EXPECT_EQ(read_error<Compatibility>(R"({"mismatches":[]})"),
            "missing field `compatible` at line 1 column 17");
}

}  // namespace
}  // namespace fernwick::coop::api
