/*
 * Puts the content a lobby shares into a game directory, several entries at a time, and reports
 * progress as `lobby:mods` events. An entry gets a label and a target folder from the two helpers,
 * then passes through its source's provider and, if set, the origin recorder. One entry's failure
 * is logged and collected while the others go on; a folder that cannot be made sets `fatal`, which
 * ends the whole run. The concurrent entries share the counter, the failure list and `fatal` as
 * locals of install_lobby_mods.
 */
#include "coop/mods/lobby_mod_installer.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/log.h"
#include "core/runtime.h"
#include "net/download/bounded_parallel.h"

namespace fernwick::coop::mods {
namespace {

namespace fs = std::filesystem;

spdlog::logger& logger() { return log::logger("coop::mods"); }

struct ModsProgress {
  std::uint32_t current = 0;
  std::uint32_t total = 0;
  std::string name;
  // "installing" while entries run; "done" once at the end, with an empty name.
  std::string phase;
};

}  // namespace
}  // namespace fernwick::coop::mods

// A specialization has to stand in a namespace enclosing serde, so the mods namespace is closed
// around it; it must also precede the first event that serializes the struct.
template <>
struct fernwick::serde::Record<fernwick::coop::mods::ModsProgress> {
  using T = fernwick::coop::mods::ModsProgress;
  static constexpr std::string_view name = "ModsProgress";
  static constexpr auto fields =
      std::tuple{field("current", &T::current), field("total", &T::total), field("name", &T::name),
                 field("phase", &T::phase)};
};

namespace fernwick::coop::mods {

std::string lobby_entry_label(const api::ModRef& entry) {
  if (!entry.name.empty()) return entry.name;
  if (!entry.file_name.empty()) return entry.file_name;
  return entry.project_id;
}

fs::path lobby_entry_folder(const fs::path& game_dir, const api::ModRef& entry) {
  if (entry.kind == api::ContentKind::kResourcePack) return game_dir / "resourcepacks";
  if (entry.kind == api::ContentKind::kShader) return game_dir / "shaderpacks";
  return game_dir / "mods";
}

// `coop` and `sources` are held by reference across suspensions, so the caller keeps both alive
// until the awaitable ends.
boost::asio::awaitable<std::vector<std::string>> install_lobby_mods(
    const state::CoopState& coop, fs::path game_dir, std::vector<api::ModRef> missing,
    std::size_t limit, const LobbyContentSources& sources) {
  const auto total = static_cast<std::uint32_t>(missing.size());
  std::uint32_t ended = 0;  // all entries run on one strand
  std::vector<std::string> failures;
  std::optional<std::string> fatal;
  auto progress = [&](std::uint32_t current, std::string name, std::string phase) {
    coop.emit_coop_event("lobby:mods",
                         ModsProgress{current, total, std::move(name), std::move(phase)});
  };
  co_await net::download::for_each_bounded(
      missing.size(), std::clamp<std::size_t>(limit, 1, 16),
      [&](std::size_t index) -> boost::asio::awaitable<void> {
        // Entries that start after a folder failure do nothing, so the loop runs out quickly.
        if (fatal) co_return;
        const api::ModRef& entry = missing[index];
        const std::string label = lobby_entry_label(entry);
        progress(ended, label, "installing");
        const fs::path folder = lobby_entry_folder(game_dir, entry);
        std::error_code ec;
        if (!fs::exists(folder, ec)) {
          fs::create_directories(folder, ec);
          if (ec) {
            // Kept instead of thrown, so the error is raised once, after the loop has returned.
            fatal = ec.message();
            co_return;
          }
        }
        std::optional<std::string> failure;
        try {
          // An unset provider function ends like an unknown source: only this entry fails.
          const auto* provider = sources.provider ? sources.provider(entry.source) : nullptr;
          if (provider == nullptr) throw Error(fmt::format("Unknown source: {}", entry.source));
          auto installing = provider->install_version(
              {entry.project_id, entry.version_id, label, folder, std::nullopt});
          const auto installed = co_await std::move(installing);
          if (sources.record_origin) {
            // The content cache's own folder lock keeps concurrent records apart.
            auto recording = run_blocking("record lobby content origin",
                                          [&] { sources.record_origin(entry, folder, installed); });
            co_await std::move(recording);
          }
        } catch (const std::exception& error) {
          failure = error.what();
        }
        // Another entry may have set `fatal` while this one was suspended; its outcome no longer
        // matters then.
        if (fatal) co_return;
        if (failure) {
          logger().warn("coop: failed to install {}: {}", label, *failure);
          // A resource pack or shader the lobby shares is as much part of it as a mod.
          failures.push_back(label);
        }
        // Failed entries count too: with 3 entries, one of them failing, `current` still reaches
        // 3.
        progress(++ended, label, "installing");
      });
  if (fatal) throw LobbyModsError(*fatal);
  progress(total, "", "done");
  co_return failures;
}

}  // namespace fernwick::coop::mods
