/*
 * Pins the JSON form of the parts of a version file: libraries, rules, downloads, the asset index
 * and launch arguments. Each test runs a table of texts through a read and a write and compares
 * the written text, or the error text if the read fails. Together the tables fix which fields are
 * required, which get defaults, which are left out when written, and in what order keys appear.
 */
#include "game/versions/library.h"

#include <gtest/gtest.h>

#include <string>

#include "round_trip.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::game::versions {
namespace {

// One input with its one expected outcome; since errors are compared as whole texts, a change in
// wording or position fails the case too.
struct RoundTripCase {
  std::string_view input;
  std::string_view output;  // the written form, or the whole error text
};

TEST(Library, ReadsAndWritesLibraries) {
  // Absent, null or empty optional parts are left out again on writing, but name is written even
  // when it is empty. An empty rules array passes where a null one fails, so absent and null are
  // not the same for rules. A repeated key inside natives keeps the last value, b here, and
  // classifiers are written in key order, a before b. An empty downloads object is kept.
  const RoundTripCase cases[] = {
      {R"({"name":"a:b:1"})", R"({"name":"a:b:1"})"},
      {"{}", R"({"name":""})"},
      {R"({"name":"a:b:1","rules":[],"downloads":null,"natives":null,"extra":{"x":1}})",
       R"({"name":"a:b:1"})"},
      {R"({"rules":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"natives":{"linux":"a","linux":"b"},"name":"n","size":5,"sha1":"s","url":"u"})",
       R"({"url":"u","natives":{"linux":"b"},"name":"n","size":5,"sha1":"s"})"},
      {R"({"downloads":{}})", R"({"downloads":{},"name":""})"},
      {R"({"downloads":{"classifiers":{"b":{"sha1":"s","size":1,"url":"u"},"a":{"path":"p","sha1":"t","size":2,"url":"v"}}}})",
       R"({"downloads":{"classifiers":{"a":{"path":"p","sha1":"t","size":2,"url":"v"},)"
       R"("b":{"path":"","sha1":"s","size":1,"url":"u"}}},"name":""})"},
      {R"({"size":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 10"},
  };
  for (const RoundTripCase& c : cases) EXPECT_EQ(round_trip<Library>(c.input), c.output) << c.input;
}

TEST(Library, ReadsAndWritesRules) {
  // An os object gets empty texts for what it leaves out, while action is required and must be
  // lower case. Features are written in key order.
  const RoundTripCase cases[] = {
      {R"({"action":"allow","os":{"name":"osx"}})",
       R"({"action":"allow","os":{"name":"osx","version":"","arch":""}})"},
      {R"({"action":"disallow"})", R"({"action":"disallow"})"},
      {R"({"os":{}})", "missing field `action` at line 1 column 9"},
      {R"({"action":"Allow"})",
       "unknown variant `Allow`, expected `allow` or `disallow` at line 1 column 17"},
      {R"({"action":"allow","features":{"b":true,"a":false}})",
       R"({"action":"allow","features":{"a":false,"b":true}})"},
      {R"({"action":"allow","features":{"a":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 35"},
  };
  for (const RoundTripCase& c : cases)
    EXPECT_EQ(round_trip<ApplyRule>(c.input), c.output) << c.input;
}

TEST(Library, ReadsAndWritesDownloadsAndAssetIndex) {
  // A download's path may be absent and is then written as an empty text; sha1 has no such
  // default. Sizes must be whole numbers, so 1.5 is refused and not rounded.
  const RoundTripCase downloads[] = {
      {R"({"sha1":"s","size":1,"url":"u"})", R"({"path":"","sha1":"s","size":1,"url":"u"})"},
      {R"({"url":"u"})", "missing field `sha1` at line 1 column 11"},
      {R"({"sha1":"s","size":1.5,"url":"u"})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 22"},
  };
  for (const RoundTripCase& c : downloads)
    EXPECT_EQ(round_trip<DownloadItem>(c.input), c.output) << c.input;
  // totalSize is held in 32 bits: 4294967295 is the largest value that fits, and one more is an
  // error instead of wrapping round to 0. The id is required here.
  const RoundTripCase indexes[] = {
      {R"({"id":"1","sha1":"s","size":1,"totalSize":4294967295,"url":"u"})",
       R"({"id":"1","sha1":"s","size":1,"totalSize":4294967295,"url":"u"})"},
      {R"({"id":"1","sha1":"s","size":1,"totalSize":4294967296,"url":"u"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 52"},
      {R"({"sha1":"s","size":1,"totalSize":1,"url":"u"})",
       "missing field `id` at line 1 column 45"},
      {R"({"id":"1","sha1":"s","size":1,"TotalSize":1,"url":"u"})",
       "missing field `totalSize` at line 1 column 54"},
  };
  for (const RoundTripCase& c : indexes)
    EXPECT_EQ(round_trip<AssetIndex>(c.input), c.output) << c.input;
}

TEST(Library, ReadsAndWritesArgumentItems) {
  using Arguments = std::vector<Argument>;
  // An argument is either a plain text or an object with a value. A single text as value is
  // written back as a list of one, and an empty list is left out. The value is required, so an
  // object with only rules matches neither form.
  const RoundTripCase cases[] = {
      {R"(["--a",{"value":"x"}])", R"(["--a",{"value":["x"]}])"},
      {R"([{"value":[]}])", R"([{}])"},
      {R"([{"rules":[{"action":"allow"}],"value":["a","b"]}])",
       R"([{"rules":[{"action":"allow"}],"value":["a","b"]}])"},
      {R"([{"rules":[]}])",
       "data did not match any variant of untagged enum Argument at line 1 column 14"},
      {"[3]", "data did not match any variant of untagged enum Argument at line 1 column 3"},
      {"[null]", "data did not match any variant of untagged enum Argument at line 1 column 6"},
      {"[true]", "data did not match any variant of untagged enum Argument at line 1 column 6"},
      {R"([{"value":"x","rules":[{"action":"sometimes"}]}])",
       "data did not match any variant of untagged enum Argument at line 1 column 48"},
  };
  for (const RoundTripCase& c : cases)
    EXPECT_EQ(round_trip<Arguments>(c.input), c.output) << c.input;
}

}  // namespace
}  // namespace fernwick::game::versions
