// Every module that names the application, its main window or a plugin setting takes it from
// the one configuration record.

#include "core/app_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "app/window_events.h"
#include "core/log.h"
#include "game/launch/command_line.h"
#include "platform/known_folders.h"
#include "shell/bridge_server.h"
#include "shell/context/app_context.h"
#include "shell/page_file_map.h"
#include "support/temp_home.h"
#include "telemetry/crash/crash_event.h"
#include "telemetry/updater/updater_config.h"

namespace fernwick {
namespace {

// Each row pairs the value one module reports with the configuration field it must equal, so a
// module that keeps its own copy fails as soon as the two differ. A new reader needs only a new
// row.
TEST(AppConfiguration, EveryReaderTakesTheOneRecord) {
  const AppConfiguration& config = kAppConfiguration;
  const shell::PageFileMap no_pages({}, {});
  const shell::context::AppContext context = shell::context::build_app_context(no_pages);
  const test::TempHome home;
  struct Reader {
    const char* what;
    // Owned, because several rows read from temporaries such as BridgeOptions{} that are gone once
    // the table is built; a view into them would dangle.
    std::string value;
    std::string_view expected;
  };
  // For a log directory of the form base/product/last, parent_path().filename() yields product.
  // The at(0) calls throw on an empty list, which fails the test instead of reading out of bounds.
  const Reader readers[] = {
      {"the bare log target", std::string(log::kProductName), config.identity.product_name},
      {"the log folder", platform::log_dir().parent_path().filename(),
       config.identity.product_name},
      {"the context's product", context.identity.product_name, config.identity.product_name},
      {"the context's version", context.identity.version, config.identity.version},
      {"the context's identifier", context.identity.identifier, config.identity.identifier},
      {"the package's authors", context.package.authors, config.package.authors},
      {"the main window's label", std::string(app::kMainWindowLabel), config.main_window.label},
      {"the context's window", context.main_window().label, config.main_window.label},
      {"the bridge's calling window", shell::BridgeOptions{}.window_label,
       config.main_window.label},
      {"the game's launcher name", std::string(game::launch::kLauncherName),
       config.identity.product_name},
      {"the game's launcher version", std::string(game::launch::kLauncherVersion),
       config.identity.version},
      {"the crash reports' client", telemetry::crash::ClientInfo{}.version,
       config.identity.version},
      {"the deep-link scheme", context.plugins.deep_link_schemes.at(0),
       config.plugins.deep_link_scheme},
      {"the shell's update endpoint", context.plugins.updater_endpoints.at(0),
       config.plugins.updater_endpoint},
  };
  for (const Reader& reader : readers) {
    // EXPECT rather than ASSERT, so one run names every reader that disagrees.
    EXPECT_EQ(reader.value, reader.expected) << reader.what;
  }
  // The launcher's own update check puts its channel where the endpoint has its placeholders.
  const std::string check = telemetry::updater::UpdaterConfig{}.check_base;
  // The whole string has to match, so check_base must end without a slash: a trailing one would
  // give "//{{target}}" and fail. The doubled braces are literal text here, not an escape.
  EXPECT_EQ(check + "/{{target}}/{{arch}}/{{current_version}}", config.plugins.updater_endpoint);
}

}  // namespace
}  // namespace fernwick
