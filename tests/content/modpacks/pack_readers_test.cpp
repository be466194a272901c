/*
 * Checks how pack records are read out of zip archives, from JSON text to resolved files. Each
 * test has pack() write an archive into a temporary folder, passes it to read_mrpack_index or
 * read_cf_manifest, and feeds the result to the resolving functions. Shared fixtures supply
 * realistic records, some of them extended in memory before packing. Broken input must end in a
 * ModpackError whose text says which stage failed: opening the archive, finding the record or
 * parsing it.
 */
#include "content/modpacks/pack_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/pack_files.h"
#include "support/files.h"
#include "support/shared_fixtures.h"
#include "support/zip_builder.h"

namespace fernwick::content::modpacks {
namespace {

using installations::registry::Modloader;
using installations::registry::ModloaderType;
using test::ZipMember;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Takes a callable so that the reader runs inside the try block. Only ModpackError becomes text;
// an exception of another type escapes and fails the test.
template <typename F>
std::string error_of(F&& read) {
  try {
    read();
  } catch (const ModpackError& e) {
    return e.what();
  }
  return "no error";
}

class PackReadersTest : public ::testing::Test {
 protected:
  // Counts up before naming, so the first archive is pack1.zip and a test that builds several
  // never overwrites an earlier one.
  std::filesystem::path pack(const std::vector<ZipMember>& members) {
    auto path = folder_ / ("pack" + std::to_string(++packs_) + ".zip");
    test::write_zip(path, members);
    return path;
  }
  test::TempFolder folder_{"fernwick-modpack"};
  // GoogleTest makes a new fixture object for each test, so numbering starts over every time.
  int packs_ = 0;
};

TEST_F(PackReadersTest, RealIndexReadsWithItsEnvHashesAndEncodedUrls) {
  FW_REQUIRE_SHARED_FIXTURE(index_file, "modrinth/modrinth.index.json");
  const auto archive =
      pack({{"modrinth.index.json", test::read_file(index_file)}, {"overrides/config/a.txt", "a"}});

  const auto index = read_mrpack_index(archive);
  EXPECT_EQ(index.dependencies.at("minecraft"), "1.20.2");
  EXPECT_EQ(loader_from_pack_dependencies(index.dependencies),
            (Modloader{ModloaderType::kFabric, "0.14.24"}));

  const auto files = resolve_mrpack_files(index);
  ASSERT_EQ(files.size(), 8U);
  EXPECT_EQ(files[0].path, "mods/NoChatReports-FABRIC-1.20.2-v2.3.1.jar");
  EXPECT_EQ(files[0].name, "NoChatReports-FABRIC-1.20.2-v2.3.1");
  EXPECT_EQ(files[0].project_id, "qQyHxfxd");
  EXPECT_EQ(files[0].version_id, "xQyq2W5g");
  EXPECT_EQ(files[0].size, 719016U);
  // ASSERT ends the test here if the digest is absent; EXPECT would go on to dereference an empty
  // optional.
  ASSERT_TRUE(files[0].digest);
  EXPECT_EQ(files[0].digest->algorithm, providers::DigestAlgorithm::kSha1);
  EXPECT_EQ(files[0].digest->hex, "cb77c14bfc458066eda3c7962c3286e0f973725e");
  // The "%2B" must stay encoded, since the URL is used for the download as the index wrote it.
  EXPECT_THAT(*files[3].url, HasSubstr("fabric-api-0.90.7%2B1.20.2.jar"));
  EXPECT_EQ(files[3].project_id, "P7dR8mSH");
}

TEST_F(PackReadersTest, ClientUnsupportedFilesAreLeftOutAndSha512StandsInForSha1) {
  FW_REQUIRE_SHARED_FIXTURE(index_file, "modrinth/modrinth.index.json");
  auto index = nlohmann::json::parse(test::read_file(index_file));
  // The client side alone decides: the file is dropped although the server requires it.
  index["files"].push_back({{"path", "plugins/server-only.jar"},
                            {"downloads", {"https://cdn.modrinth.com/data/A/versions/B/s.jar"}},
                            {"env", {{"client", "unsupported"}, {"server", "required"}}},
                            {"fileSize", 3},
                            {"hashes", {{"sha1", std::string(40, 'a')}}}});
  // This entry has no env block and is therefore kept. Its empty download list leaves it without a
  // URL and a project id, and SHA-512 is the only hash it offers.
  index["files"].push_back({{"path", "mods/only512.jar"},
                            {"downloads", nlohmann::json::array()},
                            {"fileSize", 3},
                            {"hashes", {{"sha512", std::string(128, 'b')}}}});
  const auto files =
      resolve_mrpack_files(read_mrpack_index(pack({{"modrinth.index.json", index.dump()}})));
  // The fixture resolves to 8 files; two are added and the server-only one is left out, which
  // makes 9.
  ASSERT_EQ(files.size(), 9U);
  EXPECT_EQ(files.back().path, "mods/only512.jar");
  EXPECT_FALSE(files.back().url);
  EXPECT_FALSE(files.back().project_id);
  EXPECT_EQ(files.back().digest->algorithm, providers::DigestAlgorithm::kSha512);
}

TEST_F(PackReadersTest, RealManifestGivesForgeGameVersionAndOverrides) {
  FW_REQUIRE_SHARED_FIXTURE(manifest_file, "curseforge/modpack_manifest.json");
  const auto manifest = read_cf_manifest(pack({{"manifest.json", test::read_file(manifest_file)}}));
  EXPECT_EQ(manifest.minecraft.version, "1.12.2");
  EXPECT_EQ(manifest_loader(manifest), (Modloader{ModloaderType::kForge, "14.23.5.2838"}));
  EXPECT_EQ(cf_override_folders(manifest), std::vector<std::string>{"overrides"});
  ASSERT_EQ(cf_file_id_chunks(manifest).size(), 1U);
  // The ids keep the order of the manifest: the larger one comes first, so nothing sorts them. Two
  // ids fit in one chunk.
  EXPECT_EQ(cf_file_id_chunks(manifest)[0], (std::vector<std::int64_t>{2803400, 2520544}));
}

TEST_F(PackReadersTest, BrokenArchivesAndRecordsAnswerTheirTexts) {
  const auto not_zip = folder_ / "not.zip";
  test::write_file(not_zip, "plain text");
  // Both readers fail on the same file, but each has its own prefix, so the message tells which
  // pack format was being read.
  EXPECT_THAT(error_of([&] { read_mrpack_index(not_zip); }), StartsWith("Failed to read mrpack: "));
  EXPECT_THAT(error_of([&] { read_cf_manifest(not_zip); }),
              StartsWith("Failed to read modpack archive: "));

  // The record counts only at the root of the archive; one inside a folder is reported as not
  // found, even under the right name.
  EXPECT_EQ(error_of([&] {
              read_cf_manifest(pack({{"pack/manifest.json", "{}"}}));
            }),
            "manifest.json not found in modpack archive");
  EXPECT_EQ(error_of([&] {
              read_mrpack_index(pack({{"x/modrinth.index.json", "{}"}}));
            }),
            "modrinth.index.json not found in mrpack");

  // Well-formed JSON that lacks one required key. The error must name that key, so that a pack's
  // maker can find the fault.
  const auto no_size = R"({"formatVersion":1,"name":"p","dependencies":{},
      "files":[{"path":"mods/a.jar","downloads":[]}]})";
  const auto error = error_of([&] { read_mrpack_index(pack({{"modrinth.index.json", no_size}})); });
  EXPECT_THAT(error, StartsWith("Failed to parse modrinth.index.json: "));
  EXPECT_THAT(error, HasSubstr("fileSize"));
  // The CurseForge reader is just as strict: a loader entry carrying nothing but an id makes the
  // whole manifest unreadable.
  EXPECT_THAT(error_of([&] {
                read_cf_manifest(pack({{"manifest.json",
                                        R"({"minecraft":{"version":"1","modLoaders":[{"id":"x"}]},
                                            "name":"n","files":[]})"}}));
              }),
              StartsWith("Failed to parse manifest.json: "));
}

TEST_F(PackReadersTest, IndexThatInflatesPastTheCapIsRefusedUnread) {
  // One byte over the cap, to test the boundary itself. A text of blanks is no valid JSON either,
  // so without the size check the error would be about parsing; "larger than" shows that the size
  // was judged first.
  const std::string bomb(kMaxPackRecordSize + 1, ' ');
  const auto error = error_of([&] { read_mrpack_index(pack({{"modrinth.index.json", bomb}})); });
  EXPECT_THAT(error, HasSubstr("larger than"));
}

}  // namespace
}  // namespace fernwick::content::modpacks
