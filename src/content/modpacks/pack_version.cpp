/*
 * Turns a request for a pack version into a downloaded archive and the facts read from it.
 * resolve_modpack_version lets the source's choose function settle on one file, downloads that to
 * the requested place and only then reads the game version and loader from it.
 * resolve_modpack_files works later from the archive on disk and lists what to install. Archive
 * reading goes through run_blocking, since the readers block.
 */
#include "content/modpacks/pack_version.h"

#include <fmt/format.h>

#include "content/modpacks/modpack_error.h"
#include "content/modpacks/pack_files.h"
#include "content/modpacks/pack_readers.h"
#include "content/providers/curseforge/curseforge_endpoint.h"
#include "content/providers/curseforge/curseforge_files.h"
#include "content/providers/modrinth/modrinth_repository.h"
#include "content/providers/modrinth/modrinth_versions.h"
#include "core/runtime.h"

namespace fernwick::content::modpacks {
namespace asio = boost::asio;
namespace curseforge = providers::curseforge;
namespace modrinth = providers::modrinth;

namespace {

// What the chosen version is fetched from.
struct ChosenArchive {
  std::string version_id;
  // For CurseForge this is the file's display name, or its file name when it has none.
  std::string version_number;
  std::string url;
  // Serves both as the size the download expects and as the total of the first progress event.
  std::uint64_t size = 0;
  std::optional<providers::PublishedDigest> digest;
};

ModpackError version_not_found(const std::string& id) {
  return ModpackError(fmt::format("Version {} not found", id));
}

// Holds the request by reference across its suspensions, so the caller must keep it alive until
// the result is there.
asio::awaitable<ChosenArchive> choose_curseforge(const PackVersionRequest& request) {
  auto listing = curseforge::fetch_curseforge_files(request.project_id, {{"pageSize", "50"}},
                                                    "CurseForge modpack files");
  auto files = co_await std::move(listing);
  std::optional<curseforge::CurseForgeFile> chosen;
  if (request.version_id) {
    for (const auto& file : files) {
      // Ids are compared as text, so a requested version that is not a number simply matches
      // nothing instead of failing a conversion.
      if (std::to_string(file.id) == *request.version_id) chosen = file;
      if (chosen) break;
    }
    if (!chosen) {
      // Older versions are past the first page of the listing: ask for that one file.
      try {
        auto one = curseforge::fetch_curseforge_file(request.project_id, *request.version_id);
        chosen = co_await std::move(one);
      } catch (const Error&) {
      }
      // A failed lookup ends here too, because its error was swallowed above. The id is compared
      // again so that an answer about another file is not taken for the requested one.
      if (!chosen || std::to_string(chosen->id) != *request.version_id) {
        throw version_not_found(*request.version_id);
      }
    }
  } else {
    // Must come before pick_file, whose result is dereferenced without a check.
    if (files.empty()) throw ModpackError("No files found for this modpack");
    chosen = *curseforge::pick_file(files);
  }
  if (!chosen->download_url) throw ModpackError("Modpack file has no download URL");
  co_return ChosenArchive{.version_id = std::to_string(chosen->id),
                          .version_number = chosen->display_name.value_or(chosen->file_name),
                          .url = *chosen->download_url,
                          .size = chosen->file_length,
                          .digest = curseforge::published_digest(*chosen)};
}

asio::awaitable<ChosenArchive> choose_modrinth(const PackVersionRequest& request) {
  auto repository = modrinth::modrinth_repository();
  co_await std::move(repository);
  auto listing = modrinth::fetch_modrinth_project_versions(request.project_id, {}, {});
  const auto versions = co_await std::move(listing);
  // Points into `versions`, which lives in this coroutine until the result has been copied out.
  const modrinth::ModrinthProjectVersion* chosen = nullptr;
  if (request.version_id) {
    for (const auto& version : versions) {
      if (version.id == *request.version_id) chosen = &version;
      if (chosen) break;
    }
    // The version list names a version without id by its number.
    for (const auto& version : versions) {
      if (chosen) break;
      // Tried only when no id matched, so an id wins over a number wherever they stand in the
      // list. For a request of "1.2", a version with the id "1.2" is chosen even if one without id
      // and numbered "1.2" comes before it.
      if (!version.id && version.version_number == *request.version_id) chosen = &version;
    }
    if (!chosen) throw version_not_found(*request.version_id);
  } else {
    if (versions.empty()) throw ModpackError("No versions found for this modpack");
    chosen = modrinth::choose_version(versions);
  }
  const auto* file = modrinth::choose_file(*chosen);
  if (!file) throw ModpackError("No files found");
  // A version without id is known by its number, and passing that back as the requested version
  // finds it again through the second loop above.
  co_return ChosenArchive{.version_id = chosen->id.value_or(chosen->version_number),
                          .version_number = chosen->version_number,
                          .url = file->url,
                          .size = file->size,
                          .digest = modrinth::published_digest(*file)};
}

// The version id and number come from the choice made at the source; the archive supplies only the
// game version and loader. It must already be fully downloaded.
ModpackMeta read_meta(const std::string& source, const std::filesystem::path& archive,
                      const ChosenArchive& chosen) {
  ModpackMeta meta{.version_id = chosen.version_id, .version_number = chosen.version_number};
  if (source == "curseforge") {
    const auto manifest = read_cf_manifest(archive);
    meta.mc_version = manifest.minecraft.version;
    meta.modloader = manifest_loader(manifest);
  } else {
    const auto index = read_mrpack_index(archive);
    const auto game = index.dependencies.find("minecraft");
    // A Modrinth index keeps the game version among its dependencies, where it may be absent; the
    // CurseForge branch takes its version field as it is.
    if (game == index.dependencies.end()) {
      throw ModpackError("Minecraft version not found in modpack dependencies");
    }
    meta.mc_version = game->second;
    meta.modloader = loader_from_pack_dependencies(index.dependencies);
  }
  return meta;
}

}  // namespace

// Both parameters are taken by value, so they live in the coroutine's frame while the choice, the
// download and the reading refer to them.
asio::awaitable<ModpackMeta> resolve_modpack_version(PackVersionRequest request,
                                                     providers::DownloadContext context) {
  auto choosing =
      request.source == "curseforge" ? choose_curseforge(request) : choose_modrinth(request);
  const auto chosen = co_await std::move(choosing);
  // Sent before the download starts, so a listener learns the total while the count is still 0.
  // `emit` may be empty.
  if (context.emit) {
    context.emit({.id = request.progress_id,
                  .name = request.name,
                  .current = 0,
                  .total = chosen.size,
                  .phase = "downloading_pack"});
  }
  auto fetching = providers::download_to_store(
      {.url = chosen.url,
       .destination = request.archive,
       .expected_size = chosen.size,
       .progress = providers::ProgressLabel{request.progress_id, request.name, "downloading_pack"},
       .cancel = request.cancel,
       .digest = chosen.digest},
      context);
  co_await std::move(fetching);
  // Capturing by reference works because this coroutine waits for the job before its frame goes
  // away.
  auto reading = run_blocking("resolve_modpack_version",
                              [&] { return read_meta(request.source, request.archive, chosen); });
  co_return co_await std::move(reading);
}

asio::awaitable<PackContents> resolve_modpack_files(std::string source,
                                                    std::filesystem::path archive) {
  // A Modrinth index carries paths and addresses itself, so one blocking job does everything and
  // no lookup is needed.
  if (source != "curseforge") {
    auto reading = run_blocking("resolve_modpack_files", [&] {
      return PackContents{resolve_mrpack_files(read_mrpack_index(archive)),
                          mrpack_override_folders()};
    });
    co_return co_await std::move(reading);
  }
  auto reading = run_blocking("resolve_modpack_files", [&] { return read_cf_manifest(archive); });
  const auto manifest = co_await std::move(reading);
  // The manifest names its files only by ids, so their names and addresses have to be looked up
  // before they can be resolved.
  auto looking = fetch_cf_batch_files(cf_file_id_chunks(manifest));
  const auto found = co_await std::move(looking);
  co_return PackContents{resolve_cf_files(manifest, found), cf_override_folders(manifest)};
}

}  // namespace fernwick::content::modpacks
