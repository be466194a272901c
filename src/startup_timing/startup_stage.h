#pragma once

#include <cstdint>
#include <string_view>

namespace fernwick::startup_timing {

/// The named points of the launcher's start, in the order a normal start reaches most of them.
/// Background tasks may record theirs (versions, analytics, account refresh) at any moment.
enum class StartupStage : std::uint8_t {
  kSentryInit = 0,
  kProfilesConfigLoaded = 1,
  kBuilderStart = 2,
  kSetupHookDone = 3,
  kVersionsRepoFetched = 4,
  kVersionsRepoPersisted = 5,
  kVersionsRepoPublished = 6,
  kInstallationsLoaded = 7,
  kHardwareInfoSent = 8,
  kWebsocketConnected = 9,
  kOauthServerBound = 10,
  kIconsLoaded = 11,
  kMsaRefreshed = 12,
  kWindowReady = 13,
  kLauncherStartEmitted = 14,
};

/// The number of stages.
inline constexpr std::size_t kStartupStageCount = 15;

/// The stage's name as the log and the page show it, for example "sentry_init".
std::string_view stage_name(StartupStage stage);

}  // namespace fernwick::startup_timing
