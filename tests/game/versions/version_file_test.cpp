/*
 * These tests pin down how a version manifest is read from JSON and written back. Most cases go
 * through two helpers: round_trip parses and serializes again, and read_error turns a failed parse
 * into its message. Small literal inputs fix the exact output bytes and the exact error texts with
 * their positions. Larger manifest files are then checked for losing nothing the record holds, and
 * for numbers too large for 32 bits.
 */
#include "game/versions/version_file.h"

#include <gtest/gtest.h>

#include <string>

#include "serde/error.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

// Turns the outcome of a parse into text that a table of cases can compare. Only serde::Error is
// caught, so another exception type escapes and fails the test instead of passing as a message.
std::string read_error(std::string_view text) {
  try {
    (void)deserialize_version_manifest(text);
  } catch (const serde::Error& e) {
    return e.what();
  }
  // Reached only when the input parses, so a case that should fail shows up as a mismatch against
  // this text.
  return "no error";
}

std::string round_trip(std::string_view text) {
  return serialize_version_manifest(deserialize_version_manifest(text));
}

// The written form of an object with no keys. It shows the three kinds of default: texts become
// "", libraries becomes [], and the optional parts are written as null, so no key is left out.
constexpr std::string_view kEmptyWritten =
    R"({"inheritsFrom":"","clientVersion":"","arguments":null,"minecraftArguments":null,)"
    R"("assetIndex":null,"assets":null,"complianceLevel":null,"downloads":null,"id":"",)"
    R"("javaVersion":null,"libraries":[],"logging":null,"mainClass":"","releaseTime":"",)"
    R"("time":"","type":""})";

TEST(VersionFile, ReadsAndWritesEveryKeyInOrder) {
  struct Case {
    std::string_view input;
    std::string_view written;
  };
  // Objects are matched by key and arrays by position, in the order the keys are written. In the
  // array case, "p" is therefore inheritsFrom, the third value (null) is arguments, 17 is
  // complianceLevel and the twelfth value is logging.
  const Case cases[] = {
      {"{}", kEmptyWritten},
      {"{}  \r\n\t", kEmptyWritten},
      // uid is read as id and written back as id
      {R"({"uid":"1.21"})",
       R"({"inheritsFrom":"","clientVersion":"","arguments":null,"minecraftArguments":null,)"
       R"("assetIndex":null,"assets":null,"complianceLevel":null,"downloads":null,"id":"1.21",)"
       R"("javaVersion":null,"libraries":[],"logging":null,"mainClass":"","releaseTime":"",)"
       R"("time":"","type":""})"},
      // arguments {} gives two empty lists; logging {} has no client; negative compliance level;
      // downloads sorted by name, a repeated name keeps the later value; unknown keys vanish
      {R"({"+x":{"a":[[[1]]]},"_y":null,"arguments":{},"logging":{},"complianceLevel":-1,)"
       R"("downloads":{"server":{"sha1":"s","size":1,"url":"u"},"client":{"sha1":"a","size":2,"url":"v"},)"
       R"("server":{"sha1":"t","size":3,"url":"w"}}})",
       R"({"inheritsFrom":"","clientVersion":"","arguments":{"game":[],"jvm":[]},)"
       R"("minecraftArguments":null,"assetIndex":null,"assets":null,"complianceLevel":-1,)"
       R"("downloads":{"client":{"path":"","sha1":"a","size":2,"url":"v"},)"
       R"("server":{"path":"","sha1":"t","size":3,"url":"w"}},"id":"","javaVersion":null,)"
       R"("libraries":[],"logging":{"client":null},"mainClass":"","releaseTime":"","time":"","type":""})"},
      // an array of twelve values ending with logging: the last four texts take their defaults
      {R"(["p","c",null,"--a",null,"5",17,null,"x",{"component":"j","majorVersion":21},[],null])",
       R"({"inheritsFrom":"p","clientVersion":"c","arguments":null,"minecraftArguments":"--a",)"
       R"("assetIndex":null,"assets":"5","complianceLevel":17,"downloads":null,"id":"x",)"
       R"("javaVersion":{"component":"j","majorVersion":21},"libraries":[],"logging":null,)"
       R"("mainClass":"","releaseTime":"","time":"","type":""})"},
  };
  // The comparison is on bytes, so a change in key order, spacing or a default breaks it.
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.input), c.written) << c.input;
}

TEST(VersionFile, RefusesBadInputWithTheReaderText) {
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  // Columns count from 1 and point to where the reader noticed the problem. In the first case
  // "uid" ends at column 15, so the duplicate is refused at the key, before its value is read. A
  // missing field is reported at the closing brace of its object, and an item that fits no
  // Argument at the character after it: the item 1 is at column 23 and the error at 24. The empty
  // array fails with length 2 because the first two texts have defaults, while the third value,
  // arguments, has none in array form.
  const Case cases[] = {
      {R"({"id":"a","uid":"b"})", "duplicate field `id` at line 1 column 15"},
      {R"({"libraries":null})", "invalid type: null, expected a sequence at line 1 column 17"},
      {R"({"javaVersion":{"component":"j"}})", "missing field `majorVersion` at line 1 column 32"},
      {R"({"javaVersion":{"component":"j","majorVersion":256}})",
       "invalid value: integer `256`, expected u8 at line 1 column 50"},
      {R"({"javaVersion":{"component":"j","majorVersion":-1}})",
       "invalid value: integer `-1`, expected u8 at line 1 column 49"},
      {R"({"javaVersion":{"component":"j","majorVersion":8.0}})",
       "invalid type: floating point `8.0`, expected u8 at line 1 column 50"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[]",
       "invalid length 2, expected struct MinecraftVersionManifest with 16 elements at line 1 "
       "column 2"},
      {"7",
       "invalid type: integer `7`, expected struct MinecraftVersionManifest at line 1 column 1"},
      {R"({"arguments":{"game":[1]}})",
       "data did not match any variant of untagged enum Argument at line 1 column 24"},
      {R"({"arguments":{"game":[{"rules":[]}]}})",
       "data did not match any variant of untagged enum Argument at line 1 column 35"},
      {R"({"logging":{"client":{"argument":"a","type":"t"}}})",
       "missing field `file` at line 1 column 48"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.input), c.error) << c.input;
}

TEST(VersionFile, DeepNestingFailsWithTheRecursionLimit) {
  // The top-level object, arguments and the game list are three levels; the item adds the rest.
  auto nested = [](int item_levels) {
    // The text before the item is 22 characters long, so the item's first bracket is at column 23.
    // The columns expected below follow from this.
    return R"({"arguments":{"game":[)" + std::string(item_levels, '[') +
           std::string(item_levels, ']') + "]}}";
  };
  // 3 + 120 levels are still within the limit, so the item is read whole and then refused for its
  // shape. Column 263 is the bracket closing the game list: 22 + 120 + 120 + 1.
  EXPECT_EQ(read_error(nested(120)),
            "data did not match any variant of untagged enum Argument at line 1 column 263");
  // Here the reader stops while brackets are still opening: column 148 is the 126th of the 200.
  // The limit has its own message and is not folded into the "did not match any variant" one.
  EXPECT_EQ(read_error(nested(200)), "recursion limit exceeded at line 1 column 148");
}

TEST(VersionFile, RealFilesSurviveARoundTrip) {
  for (const char* name :
       {"mojang/version_1.21.4.json", "mojang/version_1.12.2.json", "mojang/version_1.7.10.json",
        "loaders/forge/1.20.1-47.4.10.version.json", "loaders/neoforge/21.1.248.version.json",
        "loaders/fabric/profile_fabric-loader-0.16.9-1.21.1.installed.json"}) {
    FW_REQUIRE_SHARED_FIXTURE(path, name);
    // The first comparison is between records, not texts, because unknown keys are dropped and
    // keys are reordered on writing.
    const MinecraftVersionManifest first = deserialize_version_manifest(test::read_file(path));
    const std::string written = serialize_version_manifest(first);
    EXPECT_EQ(deserialize_version_manifest(written), first) << name;
    // Writing must be stable: once a manifest is in the written form, another read and write
    // changes no byte.
    EXPECT_EQ(serialize_version_manifest(deserialize_version_manifest(written)), written) << name;
  }
}

TEST(VersionFile, ModernFileKeepsWhatTheDownloaderAndLaunchNeed) {
  const MinecraftVersionManifest m =
      deserialize_version_manifest(test::read_file(FERNWICK_TEST_DATA "/data/version_modern.json"));
  EXPECT_EQ(m.id, "1.21.4");
  EXPECT_EQ(m.main_class, "net.minecraft.client.main.Main");
  // Stops the test here if a part is absent, since the lines below dereference these optionals.
  ASSERT_TRUE(m.asset_index && m.java_version && m.downloads && m.arguments && m.logging);
  // 4294967295 is the largest unsigned 32-bit value, and the client size two lines below is beyond
  // it, so a size kept in 32 bits would be cut off.
  EXPECT_EQ(m.asset_index->total_size, 4294967295u);
  EXPECT_EQ(m.java_version->major_version, 21);
  EXPECT_EQ(m.downloads->at("client").size, 28000000000u);
  ASSERT_EQ(m.libraries.size(), 3u);
  EXPECT_EQ(m.libraries[1].rules.size(), 1u);
  ASSERT_EQ(m.arguments->game.size(), 3u);
  // std::get throws if the third item was read as another alternative of the variant, so this line
  // also checks that an object with rules becomes a conditional argument.
  const auto& conditional = std::get<SpecificalArgument>(m.arguments->game[2]);
  EXPECT_EQ(conditional.value.items, (std::vector<std::string>{"--demo"}));
  EXPECT_TRUE(conditional.rules[0].features->at("is_demo_user"));
  EXPECT_EQ(m.logging->client->file.id, "client-1.21.2.xml");
}

}  // namespace
}  // namespace fernwick::game::versions
