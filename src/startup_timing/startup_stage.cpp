/*
 * Maps each start-up stage to its text name by using the enum value as an array index.
 */
#include "startup_timing/startup_stage.h"

#include <array>

namespace fernwick::startup_timing {
namespace {

// The order must match the enum values. Too many names fail to compile, but a missing one leaves
// an empty name at the end.
constexpr std::array<std::string_view, kStartupStageCount> kStageNames{
    "sentry_init",
    "profiles_config_loaded",
    "builder_start",
    "setup_hook_done",
    "versions_repo_fetched",
    "versions_repo_persisted",
    "versions_repo_published",
    "installations_loaded",
    "hardware_info_sent",
    "websocket_connected",
    "oauth_server_bound",
    "icons_loaded",
    "msa_refreshed",
    "window_ready",
    "launcher_start_emitted",
};

}  // namespace

std::string_view stage_name(StartupStage stage) {
  // at() throws std::out_of_range for a value of 15 or more, such as one cast from a number.
  return kStageNames.at(static_cast<std::size_t>(stage));
}

}  // namespace fernwick::startup_timing
