/*
 * Checks the fixed description of the launcher that build_app_context assembles: identity, window,
 * plugin settings, page map, access list and icon. It also covers create_context, which runs a
 * builder function on a thread with a stack of set size and hands back its result. A builder that
 * throws ends the process instead of passing the error to the caller.
 */
#include "shell/context/app_context.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "platform/stack_thread.h"
#include "shell/page_file_map.h"

namespace fernwick::shell::context {
namespace {

const PageFileMap kNoPages({}, {});

TEST(AppContext, DescribesTheLauncherAndItsOneUndecoratedMainWindow) {
  const AppContext context = build_app_context(kNoPages);
  EXPECT_EQ(context.identity.product_name, "Fernwick");
  EXPECT_EQ(context.identity.version, "2.0.7");
  EXPECT_EQ(context.identity.identifier, "com.marrowby.fernwick");
  EXPECT_EQ(context.package.name, "Fernwick");
  EXPECT_EQ(context.package.authors, "you");
  EXPECT_EQ(context.package.version, (PackageInfo::Version{2, 0, 7}));
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowConfig& window = context.main_window();
  EXPECT_EQ(window.label, "Fernwick");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.width, 1100.0);
  EXPECT_EQ(window.height, 700.0);
  EXPECT_EQ(window.min_width, 1100.0);
  EXPECT_EQ(window.min_height, 700.0);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.shadow);
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
  EXPECT_EQ(context.plugins.deep_link_schemes, std::vector<std::string>{"fernwick"});
  EXPECT_EQ(context.plugins.updater_install_mode, "passive");
  // The addresses are compared: the context points at the caller's map, so the map has to outlive
  // it.
  EXPECT_EQ(context.pages, &kNoPages);
  EXPECT_EQ(context.access.granted_names().size(), 128u);
  // The windows' icon: 32 × 32 RGBA pixels, an opaque picture on a transparent corner.
  EXPECT_EQ(context.window_icon.width, 32u);
  EXPECT_EQ(context.window_icon.height, 32u);
  ASSERT_EQ(context.window_icon.rgba.size(), 4096u);
  EXPECT_EQ(context.window_icon.rgba[3], 0u);
  // Alpha is the fourth byte of a pixel. Column 16 of row 16 is pixel 528, so its alpha is byte
  // 528 * 4 + 3 = 2115 of the 4096.
  EXPECT_EQ(context.window_icon.rgba[(16 * 32 + 16) * 4 + 3], 255u);
}

TEST(AppContext, VersionsParseOnlyWhenWhole) {
  EXPECT_EQ(parse_version("10.20.30"), (PackageInfo::Version{10, 20, 30}));
  // A version is exactly three unsigned numbers; an absent or empty part, a letter, a fourth part
  // or a sign throws rather than giving a partial result.
  for (const char* bad : {"", "2.0", "2.0.", "2..7", "a.0.7", "2.0.7.1", "2.0.-7"}) {
    EXPECT_THROW(parse_version(bad), Error) << bad;
  }
}

TEST(CreateContext, BuildsOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  const AppContext context = create_context(kNoPages, [&](const PageFileMap& pages) {
    // Measured inside the builder, since only there is the current thread the one under test. The
    // value is read right after the call, so create_context must not return before the builder is
    // done.
    stack = platform::current_thread_stack_size();
    return build_app_context(pages);
  });
  EXPECT_EQ(stack, kContextStackBytes);
  EXPECT_EQ(context.identity.product_name, "Fernwick");
}

TEST(CreateContextDeathTest, AFailedConstructionEndsTheProcessWithCode101) {
  // The statement runs in a child process, so its exit leaves the test program running. The text
  // is matched against what the child writes to standard error.
  EXPECT_EXIT(create_context(kNoPages,
                             [](const PageFileMap&) -> AppContext {
                               parse_version("not a version");
                               return {};
                             }),
              ::testing::ExitedWithCode(101), "application context failed during creation");
}

}  // namespace
}  // namespace fernwick::shell::context
