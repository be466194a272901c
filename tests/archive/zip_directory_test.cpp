#include "archive/zip_directory.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;
using Kind = test::ZipMember::Kind;

std::string repeated(const std::string& method) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += method + " entry ";
  return text;
}

// data/methods.zip (made by data/make_methods_zip.py) holds one entry per method jars use,
// stored, deflated with its sizes after the data, bzip2, LZMA, zstd and xz.
TEST(ZipDirectory, ReadsEveryMethodJarsUseWholeOrUpToTheCap) {
  auto zip = ZipDirectory::open(fs::path(FERNWICK_TEST_DATA) / "data" / "methods.zip");
  ASSERT_TRUE(zip) << zip.error().what();
  for (const std::string method : {"stored", "deflate", "bzip2", "lzma", "zstd", "xz"}) {
    const auto name = method + ".txt";
    EXPECT_TRUE(zip->has_file(name)) << method;
    const auto whole = zip->read(name, 1 << 20);
    ASSERT_TRUE(whole && *whole) << method << ": " << (whole ? "missing" : whole.error().what());
    EXPECT_EQ((*whole)->data, repeated(method)) << method;
    EXPECT_TRUE((*whole)->whole) << method;
    const auto cut = zip->read(name, 10);
    ASSERT_TRUE(cut && *cut) << method;
    EXPECT_EQ((*cut)->data, repeated(method).substr(0, 10)) << method;
    EXPECT_FALSE((*cut)->whole) << method;
  }
  EXPECT_FALSE(zip->has_file("STORED.TXT"));
  EXPECT_EQ(*zip->read("missing.txt", 10), std::nullopt);
}

TEST(ZipDirectory, FoldersAndLinksAreNoFilesAndTheFirstOfTwoNamesWins) {
  test::TempFolder sandbox;
  test::write_zip(sandbox / "a.jar", {{"META-INF/", "", Kind::Directory},
                                      {"lnk", "target", Kind::Symlink},
                                      {"twice.txt", "first"},
                                      {"twice.txt", "second"}});
  auto zip = ZipDirectory::open(sandbox / "a.jar");
  ASSERT_TRUE(zip) << zip.error().what();
  EXPECT_FALSE(zip->has_file("META-INF/"));
  EXPECT_FALSE(zip->has_file("lnk"));
  EXPECT_EQ((*zip->read("twice.txt", 100))->data, "first");
}

// A small entry that inflates hugely costs no more than the cap.
TEST(ZipDirectory, AnEntryThatInflatesPastTheCapIsCutThere) {
  test::TempFolder sandbox;
  test::write_zip(sandbox / "bomb.zip", {{"pack.mcmeta", std::string(64u << 20, ' ')}});
  ASSERT_LT(fs::file_size(sandbox / "bomb.zip"), 1u << 20);
  auto zip = ZipDirectory::open(sandbox / "bomb.zip");
  ASSERT_TRUE(zip);
  const auto read = zip->read("pack.mcmeta", 1 << 20);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->data.size(), 1u << 20);
  EXPECT_FALSE((*read)->whole);
}

// Self-extracting archives and some jars carry bytes in front of the archive: every offset the
// directory states is short by that much.
TEST(ZipDirectory, DataInFrontOfTheArchiveIsAllowedForAndDamageIsAnError) {
  test::TempFolder sandbox;
  test::write_zip(sandbox / "plain.jar", {{"fabric.mod.json", R"({"id":"x"})"}});
  const std::string plain = test::read_file(sandbox / "plain.jar");
  test::write_file(sandbox / "prefixed.jar", "#!/bin/sh\nexec java -jar \"$0\"\n" + plain);
  auto prefixed = ZipDirectory::open(sandbox / "prefixed.jar");
  ASSERT_TRUE(prefixed) << prefixed.error().what();
  EXPECT_EQ((*prefixed->read("fabric.mod.json", 100))->data, R"({"id":"x"})");

  test::write_file(sandbox / "text.jar", "not a zip");
  test::write_file(sandbox / "empty.jar", "");
  test::write_file(sandbox / "cut.jar", plain.substr(0, plain.size() / 2));
  fs::create_directories(sandbox / "folder.jar");
  for (const char* name : {"text.jar", "empty.jar", "cut.jar", "folder.jar", "missing.jar"}) {
    const auto opened = ZipDirectory::open(sandbox / name);
    ASSERT_FALSE(opened) << name;
    EXPECT_TRUE(std::string(opened.error().what())
                    .starts_with("Failed to open " + (sandbox / name).string()))
        << opened.error().what();
  }
  // A directory that points past the end of the file fails the read, not the process.
  std::string damaged = plain;
  const auto central = damaged.rfind("PK\x01\x02");
  damaged[central + 42] = '\x7F';  // the entry's local header offset
  test::write_file(sandbox / "damaged.jar", damaged);
  auto opened = ZipDirectory::open(sandbox / "damaged.jar");
  ASSERT_TRUE(opened);
  const auto read = opened->read("fabric.mod.json", 100);
  ASSERT_FALSE(read);
  EXPECT_EQ(std::string(read.error().what()),
            "Failed to read " + (sandbox / "damaged.jar").string() + ": Truncated ZIP file data");
}

}  // namespace
}  // namespace fernwick::archive
