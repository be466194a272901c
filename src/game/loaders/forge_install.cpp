/*
 * Chooses one of three routes for a game version and runs the matching `ForgeSteps` in sequence;
 * each step is awaited and checked before the next begins, so the first failure ends the task with
 * that step's error. The jar-mod and legacy routes end with the result of their build step. The
 * installer route goes on: it strips the stray Maven block from the version file the installer
 * wrote, parses that file and downloads the libraries it lists. Stripping has to come before
 * parsing, because the block makes the JSON unreadable.
 */
#include "game/loaders/forge_install.h"

#include <utility>
#include <variant>

#include "core/runtime.h"
#include "game/install/game_version.h"
#include "game/install/library_jobs.h"
#include "game/java/runtime_plan.h"
#include "game/loaders/loader_version_file.h"
#include "game/versions/rules.h"
#include "game/versions/version_file_reader.h"
#include "net/download/download_failures.h"
#include "net/download/download_service.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "util/file/path_inside.h"
#include "util/text/utf8.h"

namespace fernwick::game::loaders {

namespace fs = std::filesystem;
using install::ClientDownloaderError;

namespace {

/// The Maven block of Forge's old files host, with its surrounding separators, as installers
/// of old Forge versions wrote it into version files.
constexpr std::string_view kForgeMavenBlock =
    "\t\t,\r\n\t\t{\r\n,\r\n\t\t\t\"url\": \"http://files.minecraftforge.net/maven/\"\r\n\t\t}";
// The search compares byte for byte, tabs and CRLF included, so an edit to the literal's
// whitespace would make it match nothing. The length check stops the build when a character is
// added or lost.
static_assert(kForgeMavenBlock.size() == 68);

ClientDownloaderError io_error(const std::string& text) {
  return ClientDownloaderError(ClientDownloaderError::Kind::IO, text);
}

void push_job(std::vector<net::download::DownloadJob>& jobs, const fs::path& libraries_dir,
              const versions::DownloadItem& item) {
  // Joining an absolute path with `/` would discard `libraries_dir` altogether, hence the check
  // before the join. A refused item is dropped silently and does not show up as a failed download.
  if (!util::file::stays_inside(item.path)) return;
  jobs.push_back({install::artifact_url(item), libraries_dir / item.path, item.sha1, item.size});
}

}  // namespace

// The flags overlap, so `jar_mod` has to be tested before `legacy`. 1.5.2 sets both but not
// `old_format`, whose bound is strict; 1.2.5 sets all three and takes "client"; 1.12.2 sets
// `legacy` alone; 1.13 sets none.
ForgeWay forge_way(std::string_view game_version) {
  const auto parsed = install::parse_game_version(game_version);
  ForgeWay way{.legacy = false, .old_format = false, .classifier = "universal"};
  if (!parsed) return way;
  if (const auto* release = std::get_if<install::ReleaseVersion>(&parsed->version)) {
    way.jar_mod = *release <= install::ReleaseVersion{1, 5, 2};
    way.legacy = *release < install::ReleaseVersion{1, 12, 3};
    way.old_format = *release < install::ReleaseVersion{1, 5, 2};
    if (*release < install::ReleaseVersion{1, 2, 6}) way.classifier = "client";
  } else if (std::holds_alternative<install::SnapshotVersion>(parsed->version)) {
    // `jar_mod` and `legacy` stay false, so a snapshot goes through the installer route whatever
    // its age.
    way.old_format = true;
    way.classifier = "client";
  }
  return way;
}

std::string strip_forge_maven_block(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const auto at = text.find(kForgeMavenBlock);
    // When nothing more is found, `at` is npos and `substr` yields the whole remainder, so the
    // tail is copied before the return. With one block between "a" and "b" the passes append "a",
    // then "b".
    out.append(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + kForgeMavenBlock.size());
  }
}

std::vector<net::download::DownloadJob> forge_library_jobs(
    const versions::MinecraftVersionManifest& manifest, const fs::path& libraries_dir) {
  std::vector<net::download::DownloadJob> jobs;
  for (const auto& library : manifest.libraries) {
    if (!library.downloads) continue;
    if (library.downloads->classifiers) {
      for (const auto& [key, item] : *library.downloads->classifiers) {
        push_job(jobs, libraries_dir, item);
      }
    }
    const auto& artifact = library.downloads->artifact;
    if (artifact && !artifact->url.empty() && versions::rules_allow(library.rules)) {
      push_job(jobs, libraries_dir, *artifact);
    }
  }
  return jobs;
}

// `request` is taken by value and lives in the coroutine frame, so the steps can refer to it
// across suspensions. `steps` is only a reference: the caller keeps it alive until the task has
// finished.
boost::asio::awaitable<std::expected<void, ClientDownloaderError>> install_forge(
    ForgeRequest request, ForgeSteps& steps) {
  if (request.forge_version.empty()) {
    co_return std::unexpected(ClientDownloaderError::unknown("Forge loader version is empty"));
  }
  const ForgeWay way = forge_way(request.game_version);
  if (way.jar_mod) {
    auto vanilla_step = steps.install_vanilla(request);
    if (auto vanilla = co_await std::move(vanilla_step); !vanilla) co_return vanilla;
    auto jar_mod_step = steps.build_jar_mod(request, way);
    co_return co_await std::move(jar_mod_step);
  }
  if (way.legacy) {
    auto vanilla_step = steps.install_vanilla(request);
    if (auto vanilla = co_await std::move(vanilla_step); !vanilla) co_return vanilla;
    auto legacy_step = steps.build_legacy_version(request);
    co_return co_await std::move(legacy_step);
  }
  // The installer is fetched before the plain game version, so a Forge version whose installer
  // cannot be downloaded fails before the game install starts.
  auto download_step = steps.download_installer(request, way);
  if (auto got = co_await std::move(download_step); !got) co_return got;
  auto vanilla_step = steps.install_vanilla(request);
  if (auto vanilla = co_await std::move(vanilla_step); !vanilla) co_return vanilla;
  auto run_step = steps.run_installer(request, way);
  if (auto ran = co_await std::move(run_step); !ran) co_return ran;

  const std::string id =
      loader_version_id(ModloaderType::kForge, request.game_version, request.forge_version);
  const fs::path version_file = versions::version_file_path(request.game_dir, id);
  // The lambda refers to `version_file` in this frame, which is sound because the task is awaited
  // before the frame can end. Exceptions from the write become text here and reach the caller as
  // an IO error.
  auto rewrite =
      run_blocking("Forge version file", [&version_file]() -> std::expected<void, std::string> {
        const auto bytes = platform::read_file_bytes(version_file);
        if (!bytes) return std::unexpected(bytes.error().message());
        // Checked before the write, so a file that is not valid UTF-8 is left as it was.
        if (!util::text::is_valid_utf8(*bytes))
          return std::unexpected("stream did not contain valid UTF-8");
        try {
          platform::atomic_write_file(version_file, strip_forge_maven_block(*bytes));
        } catch (const std::exception& e) {
          return std::unexpected(std::string(e.what()));
        }
        return {};
      });
  if (auto rewritten = co_await std::move(rewrite); !rewritten) {
    co_return std::unexpected(io_error(rewritten.error()));
  }

  auto read = versions::read_version_file(version_file);
  auto manifest = co_await std::move(read);
  if (!manifest) co_return std::unexpected(ClientDownloaderError::unknown(manifest.error().what()));
  install::fill_library_artifacts(manifest->libraries);

  auto service = net::download::new_download_service();
  service.jobs = forge_library_jobs(*manifest, request.game_dir / "libraries");
  // With nothing to fetch the install is already complete, and the download service is not
  // started.
  if (service.jobs.empty()) co_return std::expected<void, ClientDownloaderError>{};
  auto run = net::download::download_all(service, request.reporter, request.cancel);
  auto results = co_await std::move(run);
  if (!results) co_return std::unexpected(ClientDownloaderError::unknown(results.error().what()));
  // A result from `download_all` does not mean that each file arrived: failures of single files
  // are listed inside it and have to be looked for separately.
  if (auto failed =
          net::download::failed_downloads_text(*results, "Forge " + id, "net::download")) {
    co_return std::unexpected(ClientDownloaderError::unknown(*failed));
  }
  co_return std::expected<void, ClientDownloaderError>{};
}

}  // namespace fernwick::game::loaders
