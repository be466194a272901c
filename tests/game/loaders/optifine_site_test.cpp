/*
 * Covers the addresses formed for an OptiFine file and the search for its link in the download
 * page's HTML. The link found is relative, so it is joined to the site's base address.
 */
#include "game/loaders/optifine_site.h"

#include <gtest/gtest.h>

namespace fernwick::game::loaders {
namespace {

TEST(OptifineSite, FormsTheFileAndPageAddresses) {
  // The base is given with a slash here and without one below; both give a single slash before the
  // path.
  EXPECT_EQ(optifine_direct_url("http://127.0.0.1:7/", "OptiFine_1.20.1_HD_U_I6.jar"),
            "http://127.0.0.1:7/download?f=OptiFine_1.20.1_HD_U_I6.jar");
  EXPECT_EQ(optifine_download_page_url("http://127.0.0.1:7", "OptiFine_1.20.1_HD_U_I6.jar"),
            "http://127.0.0.1:7/adloadx?f=OptiFine_1.20.1_HD_U_I6.jar");
}

TEST(OptifineSite, TakesTheFileLinkOfTheDownloadPageOnly) {
  struct Case {
    std::string_view html;
    std::optional<std::string> link;
  };
  for (
      const auto& c : {
          // The advertisement's link comes first and must be passed over. In the right one,
          // "&amp;" is decoded to "&", and single quotes work like double ones. The later cases
          // give nothing: a link to another host, an unquoted value, a quote that is never closed
          // and an empty page.
          Case{
              R"(<a href="https://ads.example/x">ad</a><span id="Download"><a href='downloadx?f=OptiFine_1.20.1_HD_U_I6.jar&amp;x=3f2a'>Download</a></span>)",
              "http://of/downloadx?f=OptiFine_1.20.1_HD_U_I6.jar&x=3f2a"},
          Case{R"(<a href="downloadx?f=a.jar&x=1">)", "http://of/downloadx?f=a.jar&x=1"},
          Case{R"(<a href="https://elsewhere/downloadx?f=a.jar">)", std::nullopt},
          Case{R"(<a href=downloadx?f=a.jar>)", std::nullopt},
          Case{R"(<a href="downloadx?f=a.jar)", std::nullopt},
          Case{"", std::nullopt},
      }) {
    EXPECT_EQ(optifine_link_from_page(c.html, "http://of/"), c.link) << c.html;
  }
}

}  // namespace
}  // namespace fernwick::game::loaders
