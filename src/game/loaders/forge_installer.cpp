/*
 * Installs a loader from its installer archive or universal jar in three stages: planning,
 * downloading libraries and finishing. Planning reads the archive's JSON, places files the archive
 * carries in the libraries folder and returns a plan holding the version text, an optional
 * processor profile and the files still to fetch. Finishing runs the profile's client processors,
 * then writes the version file last, so a failed stage does not produce one.
 * `install_from_installer` chains the stages for an installer; a caller that runs them itself has
 * to keep the same order.
 */
#include "game/loaders/forge_installer.h"

#include <set>
#include <system_error>

#include <fmt/format.h>

#include "core/log.h"
#include "game/install/maven_coordinate.h"
#include "game/loaders/forge_installer_log.h"
#include "game/loaders/install_profile.h"
#include "game/loaders/installer_location.h"
#include "game/loaders/maven_path.h"
#include "game/loaders/processor_values.h"
#include "game/versions/version_file.h"
#include "game/versions/version_file_reader.h"
#include "platform/atomic_file.h"
#include "platform/hard_link.h"
#include "platform/platform_error.h"
#include "serde/error.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<std::string>;

// A read has three outcomes: an error, an empty optional for an entry that is not there, or the
// content. The first two both become failures here, so callers receive either the text or a
// reason.
std::expected<std::string, std::string> required_entry(const InstallerArchive& installer,
                                                       std::string_view name) {
  auto content = installer.read(name);
  if (!content) return Failure(content.error());
  if (!*content) return Failure(fmt::format("The installer has no {}", name));
  return std::move(**content);
}

// Turns the parser's `serde::Error` into a returned reason, since the planning functions report
// failure by value. Exceptions of other types pass through.
std::expected<versions::MinecraftVersionManifest, std::string> installer_manifest(
    std::string_view text) {
  try {
    return versions::deserialize_version_manifest(text);
  } catch (const serde::Error& error) {
    return Failure(fmt::format("The installer's version file: {}", error.what()));
  }
}

/// A folder beside the versions for what the processors read from the installer; removed on
/// every way out.
class WorkFolder {
 public:
  explicit WorkFolder(const fs::path& game_dir)
      : path_(platform::temporary_path_beside(game_dir / "forge-install")) {}
  // The `error_code` overload reports a failed removal without throwing, which matters in a
  // destructor. A folder that was never created is no error either.
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, and the first of the two to go would take
  // the files away from the other.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// Gathers the library files of a profile's or version file's libraries: those with a download
/// address are queued, those without one are taken from the installer's maven/ folder when it
/// has them (otherwise a processor makes them).
class LibraryCollector {
 public:
  // The collector keeps a reference to the installer and a view of the repository address, so both
  // have to outlive it.
  LibraryCollector(const ForgeInstallRequest& request, const InstallerArchive& installer,
                   std::string_view default_repository)
      : libraries_dir_(request.game_dir / "libraries"),
        installer_(installer),
        default_repository_(default_repository) {}

  // Three cases: without an artifact the location comes from the library's name; an artifact with
  // a URL is queued; one with an empty URL is looked for in the installer. A path outside the
  // libraries folder fails the whole plan instead of being skipped.
  std::expected<void, std::string> add(const versions::Library& library) {
    if (!library.downloads || !library.downloads->artifact) return add_by_name(library);
    const auto& artifact = *library.downloads->artifact;
    auto target = util::file::path_inside(libraries_dir_, artifact.path);
    if (!target) return Failure(fmt::format("Library {}: {}", library.name, target.error()));
    // The first library to claim a path wins. A later one with the same path is ignored even if
    // its URL or hash differs, so the order of the `add` calls matters.
    if (!seen_.insert(artifact.path).second) return {};
    if (!artifact.url.empty()) {
      files_.push_back(LibraryFile{.url = artifact.url,
                                   .relative_path = target->lexically_relative(libraries_dir_),
                                   .sha1 = artifact.sha1,
                                   .size = artifact.size});
      return {};
    }
    return extract_from_installer(artifact.path, *target);
  }

  std::expected<void, std::string> extract_from_installer(std::string_view relative,
                                                          const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // The value inside `extracted` tells whether the entry existed, and it is left unread on
    // purpose: absence counts as success here, unlike in `run_client_processors`, where a missing
    // entry is an error.
    auto extracted = installer_.extract(fmt::format("maven/{}", relative), target);
    if (!extracted) return Failure(extracted.error());
    return {};
  }

  // Moves the list out, so call it once, after the last `add`.
  std::vector<LibraryFile> take_files() { return std::move(files_); }

 private:
  // The path follows from the Maven name: `com.example:lib:1.0` stands for
  // `com/example/lib/1.0/lib-1.0.jar`. The library's own repository takes precedence over the
  // default one. An unlisted hash becomes an empty string and an unlisted size 0.
  std::expected<void, std::string> add_by_name(const versions::Library& library) {
    auto relative = artifact_relative_path(library.name);
    if (!relative) return Failure(fmt::format("Library {}: {}", library.name, relative.error()));
    // `generic_string` uses forward slashes on Windows too, so this key can equal an
    // `artifact.path` recorded by `add` and the two forms of one library are not queued twice.
    if (!seen_.insert(relative->generic_string()).second) return {};
    const std::string_view base =
        library.url ? std::string_view(*library.url) : default_repository_;
    files_.push_back(
        LibraryFile{.url = install::join_repository_url(base, relative->generic_string()),
                    .relative_path = *relative,
                    .sha1 = library.sha1.value_or(""),
                    .size = library.size.value_or(0)});
    return {};
  }

  fs::path libraries_dir_;
  const InstallerArchive& installer_;
  std::string_view default_repository_;
  // Holds paths relative to the libraries folder, for queued files as well as those looked for in
  // the installer.
  std::set<std::string> seen_;
  std::vector<LibraryFile> files_;
};

/// Removes an earlier version file of `id`, so an install stopped half-way never looks finished.
void forget_version_file(const fs::path& game_dir, const std::string& id) {
  // An id that would lead outside `versions` removes nothing. Only the JSON file goes; the
  // version's folder and its other files stay, and a file that is already absent is no error.
  if (auto folder = util::file::path_inside(game_dir / "versions", id); folder) {
    std::error_code ignored;
    fs::remove(*folder / (id + ".json"), ignored);
  }
}

/// The built-in values of an installation's client processors.
ProcessorSetting processor_setting(const ForgeInstallRequest& request) {
  // Only builds paths and does not check that they exist; for 1.20.1 the jar is
  // `versions/1.20.1/1.20.1.jar`. The install and the later check of outputs both use this
  // function, so they resolve a profile against the same locations.
  return {.game_dir = request.game_dir,
          .libraries_dir = request.game_dir / "libraries",
          .minecraft_jar = request.game_dir / "versions" / request.game_version /
                           (request.game_version + ".jar"),
          .installer = request.installer_path,
          .minecraft_version = request.game_version,
          .side = "client"};
}

// Resolves the profile's values first, extracting the entries they need, then runs the client
// processors in profile order and stops at the first failure.
std::expected<void, std::string> run_client_processors(const ForgeInstallRequest& request,
                                                       const ForgeInstallTools& tools,
                                                       const InstallProfile& profile) {
  bool any = false;
  for (const auto& processor : profile.processors) any |= processor.runs_on("client");
  // A profile with work for the server alone ends here, before values are resolved or entries
  // extracted.
  if (!any) return {};
  // Has to live until the last processor has run, because the resolved values can point to files
  // extracted into it.
  WorkFolder work(request.game_dir);
  const ProcessorSetting setting = processor_setting(request);
  auto extract = [&](std::string_view entry) -> std::expected<fs::path, std::string> {
    // The entry name comes from the profile, so it is confined to the work folder before folders
    // are created or data is written.
    auto target = util::file::path_inside(work.path(), entry);
    if (!target) return Failure(target.error());
    std::error_code error;
    fs::create_directories(target->parent_path(), error);
    auto extracted = tools.installer.extract(entry, *target);
    if (!extracted) return Failure(extracted.error());
    if (!*extracted) return Failure(fmt::format("The installer has no {}", entry));
    return *target;
  };
  auto values = resolve_processor_values(profile, setting, extract);
  if (!values) return Failure(values.error());
  // `values` is passed as a pointer to the local result above, so the environment must not be kept
  // beyond this function.
  const ProcessorEnvironment environment{.game_dir = request.game_dir,
                                         .java = tools.java,
                                         .libraries_dir = setting.libraries_dir,
                                         .values = &*values,
                                         .run = tools.run,
                                         .main_class = tools.main_class,
                                         .limit = tools.processor_limit};
  // One at a time and in the listed order, since a processor may read what an earlier one
  // produced.
  for (const auto& processor : profile.processors) {
    if (!processor.runs_on("client")) continue;
    if (auto ran = run_processor(processor, environment); !ran) return ran;
  }
  return {};
}

std::expected<ForgeInstallPlan, std::string> plan_current(const ForgeInstallRequest& request,
                                                          const InstallerArchive& installer,
                                                          std::string_view default_repository,
                                                          std::string_view profile_text) {
  auto profile = read_install_profile(profile_text);
  if (!profile) return Failure(profile.error());
  // A view into `profile->json`, so it has to be used before `profile` is moved into the plan.
  // Leading slashes are cut because the archive is asked for names without them: "/version.json"
  // becomes "version.json".
  std::string_view json_entry = profile->json;
  while (json_entry.starts_with('/')) json_entry.remove_prefix(1);
  auto version_text = required_entry(installer, json_entry);
  if (!version_text) return Failure(version_text.error());
  // Parsed only to learn the libraries. The plan carries the installer's text unchanged, so fields
  // the manifest type does not know survive.
  auto manifest = installer_manifest(*version_text);
  if (!manifest) return Failure(manifest.error());

  LibraryCollector libraries(request, installer, default_repository);
  // The profile's libraries go first, so where both lists name the same path, the profile's entry
  // decides the address and hash.
  for (const auto* list : {&profile->libraries, &manifest->libraries})
    for (const auto& library : *list)
      if (auto added = libraries.add(library); !added) return Failure(added.error());
  // The id stays empty here; `plan_installer_install` fills it in.
  return ForgeInstallPlan{.id = {},
                          .version_text = std::move(*version_text),
                          .profile = std::move(*profile),
                          .downloads = libraries.take_files()};
}

/// The client's side of an old version file: the libraries only a server needs (clientreq false)
/// are left out, since the launch would put them on the class path and the install would try to
/// download them; `first`, when the file does not name it, is listed before the others.
struct ClientVersionFile {
  // `manifest` is parsed from this very text, so the libraries that get planned are those the
  // written version file lists.
  std::string text;
  versions::MinecraftVersionManifest manifest;
};
// Edits a copy of the generic JSON value instead of the parsed manifest, so unknown fields are
// kept. With libraries A, B (clientreq false) and C, and `first` set to F, the result lists F, A,
// C.
std::expected<ClientVersionFile, std::string> client_version_file(
    const serde::Value& version_info, std::optional<std::string_view> first = std::nullopt) {
  serde::Value client_info = version_info;
  serde::Value::Array client_libraries;
  bool names_first = false;
  if (const auto* listed = version_info.find("libraries"); listed && listed->is_array()) {
    for (const auto& library : listed->as_array()) {
      const auto* client = library.find("clientreq");
      // Only an explicit boolean false removes a library; a missing `clientreq` or one of another
      // type keeps it.
      if (client && client->is_bool() && !client->as_bool()) continue;
      const auto* name = library.find("name");
      // Reached only for libraries that are kept. If `first` is listed but marked clientreq false,
      // it counts as not named and is put back at the front below.
      names_first =
          names_first || (first && name && name->is_string() && name->as_string() == *first);
      client_libraries.push_back(library);
    }
  }
  if (first && !names_first) {
    serde::Value named;
    named.set("name", serde::Value(*first));
    client_libraries.insert(client_libraries.begin(), std::move(named));
  }
  // Set in each case, so a file without a `libraries` array gets one, empty unless `first` was
  // added.
  client_info.set("libraries", serde::Value(std::move(client_libraries)));
  std::string text = serde::to_json(client_info);
  auto manifest = installer_manifest(text);
  if (!manifest) return Failure(manifest.error());
  return ClientVersionFile{std::move(text), std::move(*manifest)};
}

/// Old installers: the universal jar goes to the libraries folder under install.path, the other
/// libraries of versionInfo are downloaded (all but those marked clientreq false), and
/// versionInfo becomes the version file.
std::expected<ForgeInstallPlan, std::string> plan_legacy(const ForgeInstallRequest& request,
                                                         const InstallerArchive& installer,
                                                         std::string_view default_repository,
                                                         const serde::Value& document) {
  // The caller takes this path only when both keys exist, so the two pointers are used without a
  // null check.
  const serde::Value* install = document.find("install");
  const serde::Value* version_info = document.find("versionInfo");
  const serde::Value* path = install->find("path");
  const serde::Value* file_path = install->find("filePath");
  if (!path || !path->is_string() || !file_path || !file_path->is_string() ||
      !version_info->is_object())
    return Failure(
        "Forge install profile: the old form needs install.path, install.filePath and versionInfo");
  // The two fields play different parts: `install.path` is a Maven coordinate that decides where
  // the jar goes, `install.filePath` is the name of its entry in the archive.
  auto universal = artifact_relative_path(path->as_string());
  if (!universal) return Failure(universal.error());
  const fs::path universal_target = request.game_dir / "libraries" / *universal;
  std::error_code error;
  fs::create_directories(universal_target.parent_path(), error);
  auto extracted = installer.extract(file_path->as_string(), universal_target);
  if (!extracted) return Failure(extracted.error());
  if (!*extracted) return Failure(fmt::format("The installer has no {}", file_path->as_string()));

  auto client = client_version_file(*version_info);
  if (!client) return Failure(client.error());
  LibraryCollector libraries(request, installer, default_repository);
  for (const auto& library : client->manifest.libraries) {
    // The universal jar was extracted above. Passing it to the collector as well would plan a
    // second source for the same file.
    if (library.name == path->as_string()) continue;
    if (auto added = libraries.add(library); !added) return Failure(added.error());
  }
  std::string version_text = std::move(client->text);
  return ForgeInstallPlan{.id = {},
                          .version_text = std::move(version_text),
                          .profile = std::nullopt,
                          .downloads = libraries.take_files()};
}

std::expected<ForgeInstallPlan, std::string> plan_universal(const ForgeInstallRequest& request,
                                                            const InstallerArchive& universal,
                                                            std::string_view default_repository,
                                                            const serde::Value& document) {
  if (!document.is_object()) return Failure("The universal jar's version.json is no version file");
  // Forge itself is the universal jar.
  const std::string forge_name = "net.minecraftforge:forge:" +
                                 forge_maven_version(request.game_version, request.loader_version);
  // Passing `forge_name` as `first` guarantees that the loop below meets it, and so that the jar
  // is put in place even when version.json does not list Forge.
  auto client = client_version_file(document, forge_name);
  if (!client) return Failure(client.error());
  std::string version_text = std::move(client->text);
  const auto& manifest = client->manifest;

  LibraryCollector libraries(request, universal, default_repository);
  for (const auto& library : manifest.libraries) {
    if (library.name != forge_name) {
      if (auto added = libraries.add(library); !added) return Failure(added.error());
      continue;
    }
    // A path given in version.json is preferred, because it is part of the version file that gets
    // written; the coordinate's path is used only when none is given. Both forms then pass the
    // same check against leaving the libraries folder.
    const std::string relative =
        library.downloads && library.downloads->artifact ? library.downloads->artifact->path : "";
    auto path = relative.empty() ? artifact_relative_path(forge_name)
                                 : std::expected<fs::path, std::string>(fs::path(relative));
    if (!path) return Failure(path.error());
    auto target = util::file::path_inside(request.game_dir / "libraries", path->generic_string());
    if (!target) return Failure(fmt::format("Library {}: {}", forge_name, target.error()));
    std::error_code error;
    fs::create_directories(target->parent_path(), error);
    try {
      // Here `installer_path` is the universal jar itself, so the whole file is placed and nothing
      // is extracted. Where a hard link is made, both names share one content.
      platform::hard_link_or_copy(request.installer_path, *target);
    } catch (const platform::PlatformError& failure) {
      return Failure(failure.what());
    }
  }
  return ForgeInstallPlan{.id = {},
                          .version_text = std::move(version_text),
                          .profile = std::nullopt,
                          .downloads = libraries.take_files()};
}

// Logs the reason and returns it with the id in front. The helpers above return bare reasons and
// the public functions wrap them here once, which keeps the prefix and the log line from appearing
// twice.
std::unexpected<std::string> install_failure(std::string_view id, std::string_view why) {
  forge_installer_log().error("Installing {} failed: {}", id, why);
  return Failure(fmt::format("Installing {} failed: {}", id, why));
}

}  // namespace

std::expected<ForgeInstallPlan, std::string> plan_installer_install(
    const ForgeInstallRequest& request, const InstallerArchive& installer,
    std::string_view default_repository) {
  const std::string id =
      loader_version_id(request.kind, request.game_version, request.loader_version);
  // Done before the archive is read, so an unreadable installer does not leave an earlier version
  // file behind either.
  if (!request.keep_version_file) forget_version_file(request.game_dir, id);
  auto profile_text = required_entry(installer, "install_profile.json");
  if (!profile_text) return install_failure(id, profile_text.error());
  serde::Value document;
  try {
    document = serde::parse_value(*profile_text);
  } catch (const serde::Error& error) {
    return install_failure(id, fmt::format("Forge install profile: {}", error.what()));
  }
  // The old form is recognised by having both keys; a document with just one of them is treated as
  // the current form. That path receives the raw text because it does its own parsing.
  auto plan = document.find("install") && document.find("versionInfo")
                  ? plan_legacy(request, installer, default_repository, document)
                  : plan_current(request, installer, default_repository, *profile_text);
  if (!plan) return install_failure(id, plan.error());
  plan->id = id;
  return plan;
}

// Has three outcomes: an error, a plan, or an empty optional when the jar holds no version.json.
// The earlier version file is removed in the last case too, unless the request keeps it.
std::expected<std::optional<ForgeInstallPlan>, std::string> plan_universal_install(
    const ForgeInstallRequest& request, const InstallerArchive& universal,
    std::string_view default_repository) {
  const std::string id =
      loader_version_id(request.kind, request.game_version, request.loader_version);
  if (!request.keep_version_file) forget_version_file(request.game_dir, id);
  auto version_text = universal.read("version.json");
  if (!version_text) return install_failure(id, version_text.error());
  if (!*version_text) return std::optional<ForgeInstallPlan>();
  serde::Value document;
  try {
    document = serde::parse_value(**version_text);
  } catch (const serde::Error& error) {
    return install_failure(id, fmt::format("The universal jar's version.json: {}", error.what()));
  }
  auto plan = plan_universal(request, universal, default_repository, document);
  if (!plan) return install_failure(id, plan.error());
  plan->id = id;
  return std::optional<ForgeInstallPlan>(std::move(*plan));
}

// Expects the plan's downloads to be in place already and does not check for them. Returns the
// path of the version file it wrote.
std::expected<fs::path, std::string> finish_installer_install(const ForgeInstallRequest& request,
                                                              const ForgeInstallTools& tools,
                                                              const ForgeInstallPlan& plan) {
  // Plans from old installers and universal jars carry no profile, so for them finishing is just
  // the write of the version file.
  if (plan.profile)
    if (auto ran = run_client_processors(request, tools, *plan.profile); !ran)
      return install_failure(plan.id, ran.error());
  auto written = write_loader_version_file(request.game_dir, plan.id, plan.version_text);
  if (!written) return install_failure(plan.id, written.error());
  forge_installer_log().info("Installed {}", plan.id);
  return written;
}

// Lists the client outputs that an install would still have to make, without running a processor.
// It is a best effort: when the profile cannot be read or its values cannot be resolved the list
// is empty, so an empty list alone does not prove a finished install.
std::vector<fs::path> processor_outputs_not_in_place(const ForgeInstallRequest& request,
                                                     const InstallerArchive& installer) {
  auto text = installer.read("install_profile.json");
  if (!text || !*text) return {};
  auto profile = read_install_profile(**text);
  if (!profile) return {};
  const ProcessorSetting setting = processor_setting(request);
  // Nothing is extracted: an installer entry stands for a file of a work folder that is not
  // there, so an output made of one is never found in place.
  const fs::path unextracted = request.game_dir / "forge-install-check";
  auto values = resolve_processor_values(
      *profile, setting,
      [&unextracted](std::string_view entry) -> std::expected<fs::path, std::string> {
        return util::file::path_inside(unextracted, entry);
      });
  if (!values) return {};
  // Java, the runner and the main class are left empty because this environment only serves to
  // work out and compare outputs; it must not be handed to `run_processor`.
  const ProcessorEnvironment environment{.game_dir = request.game_dir,
                                         .java = {},
                                         .libraries_dir = setting.libraries_dir,
                                         .values = &*values,
                                         .run = {},
                                         .main_class = {},
                                         .limit = {}};
  std::vector<fs::path> missing;
  for (const auto& processor : profile->processors) {
    if (!processor.runs_on("client")) continue;
    auto outputs = outputs_not_in_place(processor, environment);
    // A processor whose outputs cannot be determined adds nothing, and the others are still
    // checked.
    if (!outputs) continue;
    missing.insert(missing.end(), outputs->begin(), outputs->end());
  }
  return missing;
}

std::expected<fs::path, std::string> install_from_installer(const ForgeInstallRequest& request,
                                                            const ForgeInstallTools& tools) {
  auto plan = plan_installer_install(request, tools.installer, tools.default_library_repository);
  // Passed on as it is, since planning has already logged the failure and added the id.
  if (!plan) return Failure(plan.error());
  // Downloads come before finishing, so that the processors find their libraries; a failure here
  // returns before the version file is written.
  if (!plan->downloads.empty())
    if (auto downloaded = tools.download_libraries(plan->downloads); !downloaded)
      return install_failure(plan->id, downloaded.error());
  return finish_installer_install(request, tools, *plan);
}

}  // namespace fernwick::game::loaders
