/*
 * Checks how the store index is read from and written to index.json, using literal JSON in a fresh
 * folder for each case. A read ends in one of three ways: a usable index, a refused one whose file
 * stays in place, or an unusable one whose file is renamed so that the index can be rebuilt. The
 * flags `degraded` and `rebuild` tell these apart, and the tests compare them with what is left in
 * the folder. Writing must either replace the file completely or leave the folder as it was.
 */
#include "store/store_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_error.h"
#include "serde/json.h"
#include "support/files.h"

namespace fernwick::store {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;
using ::testing::ElementsAre;

// Directory iteration has no fixed order, so the exact comparisons below work because they expect
// a single name. Listing the whole folder also exposes leftover temporary files.
std::vector<std::string> entry_names(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
  return names;
}

std::vector<fs::path> kept_aside(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().filename().string().starts_with("index.json.corrupt-")) {
      out.push_back(entry.path());
    }
  }
  return out;
}

TEST(StoreIndexFile, ReadsWhatEveryVersionWroteAndWritesItBackWithThatVersion) {
  struct Case {
    std::string file;
    std::string written;
  };
  // A missing version becomes 2, while 1 is kept. With a repeated key the last one counts, so 0
  // followed by 2 gives 2, and the unknown "extra" is dropped. Repeated migrated entries collapse
  // into one. A domain given as an object with one key becomes a plain string, and the snapshot
  // array ["ab",1,2] becomes sha1, size and mtime_ms in that order.
  const Case cases[] = {
      {"{}", R"({"version":2,"resources":{},"uris":{},"snapshots":{},"pins":{},"migrated":[]})"},
      {"[]", R"({"version":2,"resources":{},"uris":{},"snapshots":{},"pins":{},"migrated":[]})"},
      {R"({"version":1})",
       R"({"version":1,"resources":{},"uris":{},"snapshots":{},"pins":{},"migrated":[]})"},
      {R"({"version":0,"extra":[1,{"a":2}],"version":2})",
       R"({"version":2,"resources":{},"uris":{},"snapshots":{},"pins":{},"migrated":[]})"},
      {R"({"migrated":["C:/mods:","C:/mods:"]})",
       R"({"version":2,"resources":{},"uris":{},"snapshots":{},"pins":{},"migrated":["C:/mods:"]})"},
      {R"({"resources":{"ab":{"domain":{"resourcepacks":null},"size":3,"file_name":"p.zip","source":null}}})",
       R"({"version":2,"resources":{"ab":{"domain":"resourcepacks","size":3,"file_name":"p.zip","source":null,"project_id":null,"version_id":null,"icon_url":null,"website_url":null}},"uris":{},"snapshots":{},"pins":{},"migrated":[]})"},
      {R"({"snapshots":{"/g/mods:a.jar":["ab",1,2]}})",
       R"({"version":2,"resources":{},"uris":{},"snapshots":{"/g/mods:a.jar":{"sha1":"ab","size":1,"mtime_ms":2}},"pins":{},"migrated":[]})"},
  };
  for (const auto& c : cases) {
    TempFolder root;
    write_file(root / "index.json", c.file);
    const auto loaded = read_store_index(root.path());
    EXPECT_FALSE(loaded.degraded) << c.file;
    write_store_index(root.path(), loaded.index);
    EXPECT_EQ(read_file(root / "index.json"), c.written) << c.file;
    // One name left means that reading moved nothing aside and writing cleaned up after itself.
    EXPECT_THAT(entry_names(root.path()), ElementsAre("index.json"));
  }
}

TEST(StoreIndexFile, LaterVersionsAreRefusedAndLeftByteForByte) {
  // The version is judged before the rest, so "resources":5 does not turn a refusal into a
  // rebuild. 4294967296 is 2 to the power 32 and would wrap to 0 in 32 bits; the longest number
  // does not fit 64 bits either. In the array form the first element is the version.
  for (const std::string text : {R"({"version":3,"resources":5})", R"({"version":4294967296})",
                                 "[3]", "[3,{}]", R"({"version":99999999999999999999999})"}) {
    TempFolder root;
    write_file(root / "index.json", text);
    const auto loaded = read_store_index(root.path());
    EXPECT_TRUE(loaded.degraded) << text;
    EXPECT_FALSE(loaded.rebuild) << text;
    // The caller gets an empty index along with the flag, so `degraded` has to be checked before
    // its emptiness means anything.
    EXPECT_EQ(loaded.index, StoreIndex{});
    EXPECT_EQ(read_file(root / "index.json"), text);
    EXPECT_TRUE(kept_aside(root.path()).empty());
  }
}

TEST(StoreIndexFile, UnusableFilesAreMovedAsideForARebuild) {
  // Covers an empty file, cut-off JSON, versions that are not whole non-negative numbers, null in
  // place of a map, and entries with a missing field, a null size or an unknown domain. Domain
  // names are case-sensitive: "Mods" is rejected where "mods" is known.
  for (const std::string text :
       {"", R"({"resources":{)", R"({"version":"2"})", R"({"version":2.5,"uris":[]})",
        R"({"version":-1,"pins":null})", R"({"resources":null})",
        R"({"resources":{"ab":{"domain":"mods","size":1}}})",
        R"({"resources":{"ab":{"domain":"Mods","size":1,"file_name":"a"}}})",
        R"({"resources":{"ab":{"domain":"shaders","size":1,"file_name":"a"}}})",
        R"({"resources":{"ab":{"domain":"mods","size":null,"file_name":"a"}}})"}) {
    TempFolder root;
    write_file(root / "index.json", text);
    const auto loaded = read_store_index(root.path());
    EXPECT_TRUE(loaded.degraded) << text;
    EXPECT_TRUE(loaded.rebuild) << text;
    EXPECT_FALSE(fs::exists(root / "index.json")) << text;
    const auto aside = kept_aside(root.path());
    ASSERT_EQ(aside.size(), 1u) << text;
    // The original bytes survive under the new name, so nothing is lost by the rebuild.
    EXPECT_EQ(read_file(aside[0]), text);
  }
}

// No file is the state of a new store, not a fault: the index is empty, carries version 2 and may
// be written.
TEST(StoreIndexFile, MissingFileGivesAnEmptyTrustedIndex) {
  TempFolder root;
  const auto loaded = read_store_index(root.path());
  EXPECT_FALSE(loaded.degraded);
  EXPECT_EQ(loaded.index.version, 2u);
}

TEST(StoreIndexFile, AFailedWriteKeepsWhatWasThereAndNoTemporaryFile) {
  TempFolder root;
  // A folder in the index's place makes the rename fail, even for root.
  fs::create_directories(root / "index.json" / "x");
  EXPECT_THROW(write_store_index(root.path(), StoreIndex{}), StoreError);
  EXPECT_THAT(entry_names(root.path()), ElementsAre("index.json"));
  EXPECT_TRUE(fs::is_directory(root / "index.json" / "x"));
}

}  // namespace
}  // namespace fernwick::store
