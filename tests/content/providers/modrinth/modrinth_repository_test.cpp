/*
 * Checks how the Modrinth catalogue of categories and loaders is fetched, written to disk and
 * filtered. The first test goes through the provider, whose first question triggers both tag
 * requests and whose later ones are answered from the catalogue already built. The second calls
 * modrinth_repository with its own slot and file path, to see what a failed request or an
 * unwritable file leaves behind.
 */
#include "content/providers/modrinth/modrinth_repository.h"

#include <gtest/gtest.h>

#include "content/providers/modrinth/modrinth_provider.h"
#include "content/providers/provider_error.h"
#include "support/fakes/content_world.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::content::providers::modrinth {
namespace {

using test::FakeResponse;

class ModrinthRepositoryTest : public test::ContentWorldTest {};

TEST_F(ModrinthRepositoryTest, TheCatalogueIsFetchedOnceWrittenAndFilteredByTypeAndHeader) {
  // The extra slashes must be cut before the tag paths are appended, which the search for "//tag"
  // below confirms.
  configure([&](auto& c) {
    c.network_settings.modrinth_base_url = services.modrinth_base() + "///";
    c.network_settings.modrinth_api_key = "mrp_secret";
  });
  const ModrinthProvider provider;
  const auto mods = test::run_async(provider.categories("mod"));
  // Only entries with the header "categories" count, so the fabric and forge loaders are left out
  // although they too have the type mod. The type is compared with its case, and resourcepack
  // finds nothing because its one entry has the header "resolutions".
  EXPECT_EQ(mods,
            (std::vector<ModificationCategory>{{"adventure", "adventure"}, {"magic", "magic"}}));
  EXPECT_EQ(test::run_async(provider.categories("modpack")),
            (std::vector<ModificationCategory>{{"adventure", "adventure"}}));
  EXPECT_TRUE(test::run_async(provider.categories("Mod")).empty());
  EXPECT_TRUE(test::run_async(provider.categories("resourcepack")).empty());

  EXPECT_EQ(services.server().count("/modrinth/v2/tag/category"), 1u);
  EXPECT_EQ(services.server().count("/modrinth/v2/tag/loader"), 1u);
  for (const auto& request : services.server().requests()) {
    EXPECT_EQ(request.header("Authorization"), "mrp_secret");
    EXPECT_EQ(request.target.find("//tag"), std::string::npos) << request.target;
  }
  // The backslashes are part of the text, since the icon is compared in its JSON-escaped form.
  const std::string svg = R"(<svg viewBox=\"0 0 24 24\"></svg>)";
  // Categories come first, then the loaders, with one entry for each project type a loader
  // supports: fabric appears for mod and for modpack, forge for mod alone.
  EXPECT_EQ(
      test::read_file(data() / "modrinth-categories.json"),
      R"([{"header":"categories","icon":")" + svg +
          R"(","name":"adventure","project_type":"mod"},)"
          R"({"header":"categories","icon":")" +
          svg +
          R"(","name":"magic","project_type":"mod"},)"
          R"({"header":"categories","icon":null,"name":"adventure","project_type":"modpack"},)"
          R"({"header":"resolutions","icon":")" +
          svg +
          R"(","name":"16x","project_type":"resourcepack"},)"
          R"({"header":"loader","icon":")" +
          svg +
          R"(","name":"fabric","project_type":"mod"},)"
          R"({"header":"loader","icon":")" +
          svg +
          R"(","name":"fabric","project_type":"modpack"},)"
          R"({"header":"loader","icon":")" +
          svg + R"(","name":"forge","project_type":"mod"}])");
}

TEST_F(ModrinthRepositoryTest, AFailedTagRequestStoresWhatArrivedAndAnUnwritableFileStoresNothing) {
  services.server().on("GET", "/modrinth/v2/tag/category").reply(FakeResponse::text(404, "no"));
  SetOnce<ModrinthRepository> slot{"empty", "full"};
  try {
    // The folder doesn't exist, so opening the file fails. No request has been sent by then, and
    // the slot stays unset, which lets the next call build the repository with it.
    test::run_async(modrinth_repository(slot, home() / "missing" / "modrinth-categories.json"));
    FAIL() << "the repository was built";
  } catch (const ProviderError& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to initialize Modrinth: No such file or directory");
  }
  EXPECT_EQ(services.server().count(), 0u);
  EXPECT_FALSE(slot.is_set());

  const auto* repository = test::run_async(modrinth_repository(slot, home() / "categories.json"));
  ASSERT_EQ(repository->categories.size(), 3u);  // the loaders alone
  EXPECT_EQ(repository->categories[0].header, "loader");
  EXPECT_TRUE(filter_categories_by_type(*repository, "mod").empty());
  // The slot now holds the repository, so the same pointer comes back and the category request
  // that failed isn't tried again.
  EXPECT_EQ(test::run_async(modrinth_repository(slot, home() / "categories.json")), repository);
  EXPECT_EQ(services.server().count("/modrinth/v2/tag/category"), 1u);
}

}  // namespace
}  // namespace fernwick::content::providers::modrinth
