// The installs a launch reads and changes: the installation records and their files, play time,
// the snapshots' pending rollbacks, VisualVM and the version lists of a fast start.
#include <filesystem>
#include <tuple>

#include "app/launch_neighbours.h"
#include "command/main_window.h"
#include "store/snapshots.h"
#include "core/log.h"
#include "game/loaders/loader_table.h"
#include "game/process/play_time.h"
#include "game/tools/visualvm.h"
#include "game/versions/version_lookups.h"
#include "game/versions/versions_repository.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/record_rules.h"
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "settings/endpoints.h"
#include "settings/game_dirs.h"
#include "settings/loader_version.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace registry = installations::registry;
namespace steps = game::launch::steps;

// Flattens a registry record into the plain values a launch works with. The result is a copy, so a
// launch does not hold on to the record itself. Both find_installation and fast_installation end
// here, which keeps normal and fast starts alike.
steps::LaunchInstallation launch_copy_of(const registry::Installation& own,
                                         const registry::InstallationContext& context) {
  steps::LaunchInstallation launch;
  launch.id = own.id;
  launch.name = own.name;
  launch.version = own.version;
  // The two folders are worked out from the record and the context together, not copied from the
  // record's game_directory field.
  launch.game_dir = registry::installation_game_dir(own, context);
  launch.launch_dir = registry::installation_launch_dir(own, context);
  launch.optifine = own.optifine;
  launch.java_args = own.java_settings.java_args;
  launch.memory_mb = launch_memory_of(own.java_settings.xms);
  launch.start_command = own.other_settings.start_command;
  launch.wrapper_command = own.other_settings.wrapper_command;
  launch.stop_command = own.other_settings.stop_command;
  launch.server = own.other_settings.server;
  // Without a mod loader the type stays empty, and that is what makes install_game_and_loader
  // choose the plain game.
  if (own.modloader) {
    launch.modloader_type = own.modloader->type;
    launch.modloader_version = own.modloader->version;
  }
  for (const auto& component : own.components)
    launch.components.push_back({component.uid, component.version, component.meta_url});
  // Unset and empty differ here: configured_java_path takes a set but empty path as the answer and
  // does not look at the launcher default.
  launch.java_path = own.java_settings.java_path;
  launch.window_size = launch_window_size_of(own.window_settings.window_size);
  launch.fullscreen = own.window_settings.fullscreen;
  return launch;
}

// The folder the launch runs in is prepared as the installation's own; a fast start runs in the
// default game folder, which is never prepared.
std::expected<void, std::string> create_installation_files(
    const steps::LaunchInstallation& installation) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  // Without a registry there is nothing to prepare, and this counts as success.
  if (service == nullptr) return {};
  // Only the id and the folder are filled in; the other fields keep their defaults. The folder is
  // the one already worked out for the launch.
  registry::Installation own;
  own.id = installation.id;
  own.game_directory = installation.game_dir.string();
  try {
    registry::create_installation_files(own, service->context());
  } catch (const std::exception& failure) {
    // The registry reports by exception while the launch expects a value, so the failure is turned
    // into its text here.
    return std::unexpected(std::string(failure.what()));
  }
  return {};
}

// Gives nothing both when the registry is not set up and when it has no such id; the caller cannot
// tell the two apart.
std::optional<steps::LaunchInstallation> find_installation(const std::string& id) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) return std::nullopt;
  const auto found = service->find(id);
  if (!found) return std::nullopt;
  return launch_copy_of(*found, service->context());
}

// Selecting sends `installation:current` itself; a launch goes on when the choice cannot be saved.
void make_current(const std::string& id) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) return;
  try {
    service->set_current(id);
  } catch (const std::exception& failure) {
    log::logger("game").error("Failed to make {} the current installation: {}", id, failure.what());
  }
}

// Only the two times change: a stored value that an edit would refuse (one an older version
// imported) must not cost the run its play time.
void credit_installation(const std::string& id, serde::uint128 start, serde::uint128 elapsed) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  // An id the registry does not hold is passed over without a log line or an event.
  if (service == nullptr || !service->find(id)) return;
  // Filled inside the edit below so that the event can carry the new total, not just the time of
  // this run.
  serde::uint128 played = 0;
  try {
    // Both times are set in one edit, on the record modify hands in, so the run is added to the
    // total stored at that moment. The last launch time is the run's start, not its end.
    service->modify(id, [&](registry::Installation& installation) {
      installation.played_time = game::process::add_played(installation.played_time, elapsed);
      installation.last_launch_time = start;
      played = installation.played_time;
    });
  } catch (const std::exception& failure) {
    log::logger("game").error("Failed to save the play time of {}: {}", id, failure.what());
    // Leaving here skips the event, so the page is not told of a total that was not saved.
    return;
  }
  command::emit_event("installation:played_time", serde::to_json(std::tuple{id, played}));
}

// A fast start's record is the page's own; its game runs in the default game directory.
steps::LaunchInstallation fast_installation(const serde::Value& record) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  // Throws, where the other functions here return an empty or error result, so a caller must be
  // ready for an exception.
  if (service == nullptr) throw Error("Installations config not initialized");
  auto own = serde::from_value<registry::Installation>(record);
  // Done before the copy is made, so the launch takes over the settled values and not the raw ones
  // from the page.
  registry::settle_values(own, registry::OnBrokenValue::kRefuse);
  // Overwrites whatever folder the page's record named. It has to come before launch_copy_of,
  // which derives the launch's folders from the record.
  own.game_directory = service->context().default_game_dir().string();
  return launch_copy_of(own, service->context());
}

std::expected<std::vector<game::versions::OptifineVersion>, std::string> optifine_versions(
    std::string game_version) {
  const auto repository = game::versions::current_versions_repository();
  // A repository that is not set up yet is reported as an error, so it cannot be mistaken for a
  // game version without OptiFine builds.
  if (!repository) return std::unexpected(std::string("Version repository not initialized"));
  return game::versions::optifine_versions_for(*repository, game_version);
}

// VisualVM is kept in the tools folder of the default game directory.
asio::awaitable<std::expected<fs::path, std::string>> ensure_visualvm(std::string sha256) {
  game::tools::VisualVmSource source{
      {std::string(settings::kVisualVmDownload), std::move(sha256)},
      settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
        // The path is built while the settings are at hand and returned by value. With a default
        // folder of /games it is /games/tools/visualvm.
        return settings::default_game_dir(c) / "tools" / "visualvm";
      })};
  co_return co_await game::tools::ensure_visualvm(std::move(source));
}

// The pending rollbacks are kept beside the installations' snapshots.
class SnapshotRollbacks final : public steps::PendingRollbacks {
 public:
  // This class has no state of its own: each call goes to store::snapshots(). That is why record,
  // clear and prune can be const although they act on the store.
  std::optional<store::PendingRollback> read(const std::string& id) const override {
    return store::snapshots().read_pending(id);
  }
  void record(const store::PendingRollback& record) const override {
    store::snapshots().record_pending(record);
  }
  void clear(const std::string& id) const override {
    store::snapshots().clear_pending(id);
  }
  void prune(const std::string& id) const override { store::snapshots().prune(id); }
};

// Joins the free functions above to the interface the launch steps use. The `app::` in the bodies
// is needed: without it the name would find the member itself, which would then call itself
// without end.
class LauncherInstalls final : public steps::LaunchInstalls {
 public:
  explicit LauncherInstalls(std::string visualvm_sha256)
      : visualvm_sha256_(std::move(visualvm_sha256)) {}

  std::optional<steps::LaunchInstallation> find_installation(const std::string& id) override {
    return app::find_installation(id);
  }
  void make_current(const std::string& id) override { app::make_current(id); }
  steps::LaunchInstallation fast_installation(const serde::Value& record) override {
    return app::fast_installation(record);
  }
  std::expected<void, std::string> create_installation_files(
      const steps::LaunchInstallation& installation) override {
    return app::create_installation_files(installation);
  }
  void credit_installation(const std::string& id, serde::uint128 start,
                           serde::uint128 elapsed) override {
    app::credit_installation(id, start, elapsed);
  }
  // The reference points into this object, so it lasts as long as the single instance
  // launch_installs keeps.
  const steps::PendingRollbacks& rollbacks() override { return rollbacks_; }
  asio::awaitable<std::expected<fs::path, std::string>> ensure_visualvm() override {
    // Passes a copy of the checksum, so the member is still there for the next call.
    return app::ensure_visualvm(visualvm_sha256_);
  }
  std::expected<void, std::string> launch_visualvm(const fs::path& program, int pid) override {
    return game::tools::launch_visualvm(program, pid);
  }

 private:
  SnapshotRollbacks rollbacks_;
  std::string visualvm_sha256_;
};

// Holds no data, so one shared instance can serve every fast start.
class LauncherVersionLists final : public game::session::FastStartLists {
 public:
  asio::awaitable<std::expected<std::optional<std::string>, std::string>> loader_version(
      settings::ModloaderType type, std::string game_version) override {
    return game::loaders::loader_row(type).listed_version(std::move(game_version));
  }
  std::optional<std::string> installed_loader_version(settings::ModloaderType type,
                                                      std::string game_version) override {
    return settings::version_json_path(game_version, type);
  }
  std::expected<std::vector<game::versions::OptifineVersion>, std::string> optifine_versions(
      std::string game_version) override {
    return app::optifine_versions(std::move(game_version));
  }
};

}  // namespace

std::optional<game::launch::WindowSize> launch_window_size_of(
    const std::optional<settings::WindowSize>& size) {
  if (!size) return std::nullopt;
  return game::launch::WindowSize{size->width, size->height};
}

// The test for 0 or less must come before the cast: -1 would otherwise turn into 4294967295. A
// setting of 2048 passes through as 2048, while 0 gives none, the same as an unset value.
std::optional<std::uint32_t> launch_memory_of(const std::optional<std::int32_t>& xms) {
  if (!xms || *xms <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(*xms);
}

steps::LaunchInstalls& launch_installs(std::string visualvm_sha256) {
  // Built at the first call only. A checksum given at a later call is ignored, and the returned
  // reference stays valid until the process ends.
  static LauncherInstalls installs(std::move(visualvm_sha256));
  return installs;
}

game::session::FastStartLists& fast_start_lists() {
  // Created at first use and shared by all callers from then on.
  static LauncherVersionLists lists;
  return lists;
}

}  // namespace fernwick::app
