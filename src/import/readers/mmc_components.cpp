/*
 * Turns the component patches of an instance into component manifests in the target game folder,
 * and brings the libraries they name along. write_component_manifests takes one component at a
 * time: it reads the patch, has manifest_of build the manifest, and writes it. manifest_of passes
 * each library through import_mmc_library, which may copy a local file, fill in a path or reject
 * the entry. Problems with one component or library are mostly logged and skipped, so the rest
 * still goes through. LinkBounds decides which linked files may be read.
 */
#include "import/readers/mmc_components.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "game/components/component_meta.h"
#include "game/loaders/maven_path.h"
#include "game/versions/component_manifest.h"
#include "import/instance/instance_files.h"
#include "import/instance/json_file.h"
#include "import/readers/mmc_log.h"
#include "platform/atomic_file.h"
#include "serde/json.h"
#include "serde/pretty.h"
#include "util/file/path_inside.h"

namespace fernwick::import::readers {
namespace fs = std::filesystem;
using serde::Value;

namespace {

// A fixed date for both time fields, so importing the same patch again gives the same text.
constexpr std::string_view kEpoch = "1970-01-01T00:00:00+00:00";

// The pointer refers into value, so it must not outlive it. Null stands for a missing key as well
// as for a value that is no text.
const std::string* text_at(const Value& value, std::string_view key) {
  const Value* found = value.find(key);
  return found != nullptr && found->is_string() ? &found->as_string() : nullptr;
}

bool plain_part(std::string_view part) {
  // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
  // end before it.
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Every part of group:artifact:version[:classifier] (the group's dotted pieces one by one) is
// one plain name, so the library's path cannot leave the libraries folder.
bool plain_coordinate(std::string_view name) {
  // Counts colon-separated parts from 0, the group. "org.ow2:asm:9.6" checks "org" and "ow2", then
  // "asm" and "9.6", and ends at part 2, which passes. "a:b" ends at part 1 and fails for want of
  // a version; "a..b:c:1" fails on the empty group piece.
  std::size_t part = 0;
  while (true) {
    const auto colon = name.find(':');
    const std::string_view piece = name.substr(0, colon);
    if (part == 0) {
      for (std::size_t start = 0;;) {
        const auto dot = piece.find('.', start);
        if (!plain_part(piece.substr(start, dot - start))) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
      }
    } else if (part < 4 && !plain_part(piece)) {
      return false;
    }
    if (colon == std::string_view::npos) return part >= 2;
    name.remove_prefix(colon + 1);
    ++part;
  }
}

// Builds a new entry instead of editing the old one, so other keys of the original, such as
// MMC-hint, are not carried over.
Value local_entry(const std::string& name, const std::string& relative) {
  Value artifact;
  artifact.set("path", relative);
  artifact.set("sha1", "");
  artifact.set("size", 0);
  artifact.set("url", "");
  Value downloads;
  downloads.set("artifact", std::move(artifact));
  Value entry;
  entry.set("downloads", std::move(downloads));
  entry.set("name", name);
  return entry;
}

// Copies a local library to its place in the shared libraries folder, keeping a file already
// there; notes the folders and the file it makes in `made`.
void copy_local_library(const fs::path& source, const fs::path& destination,
                        std::vector<fs::path>* made) {
  std::error_code ec;
  // Uses symlink_status so that a dangling link at the destination also counts as taken.
  if (fs::exists(fs::symlink_status(destination, ec))) return;
  // Missing parents must be gathered before create_directories runs, as afterwards new and old
  // folders look the same.
  std::vector<fs::path> new_folders;
  for (fs::path folder = destination.parent_path();
       !folder.empty() && !fs::exists(fs::symlink_status(folder, ec));
       folder = folder.parent_path())
    new_folders.push_back(folder);
  fs::create_directories(destination.parent_path(), ec);
  // The loop climbed from the deepest folder up, so the reverse order puts parents first: "org"
  // before "org/ow2".
  if (made != nullptr) made->insert(made->end(), new_folders.rbegin(), new_folders.rend());
  // The temporary file sits beside the destination because a hard link cannot cross file systems.
  const fs::path temporary = platform::temporary_path_beside(destination);
  fs::copy_file(source, temporary, ec);
  // A hard link puts the copy in place only where nothing is yet.
  if (!ec && ::link(temporary.c_str(), destination.c_str()) != 0)
    ec = std::error_code(errno, std::generic_category());
  // A separate code, so that the cleanup cannot overwrite the error from the copy or the link.
  std::error_code ignored;
  // Runs after success too: the destination is a second name for the same data and keeps it.
  fs::remove(temporary, ignored);
  if (ec) {
    mmc_log().warn("Failed to copy local library {}: {}", destination.filename().string(),
                   ec.message());
    return;
  }
  // Reached only when this call put the file there. If another process created it first, the link
  // fails and the file is not noted as ours.
  if (made != nullptr) made->push_back(destination);
}

std::optional<Value> manifest_of(const Value& patch, const fs::path& instance_folder,
                                 const fs::path& libraries_dir,
                                 const installations::registry::LinkBounds& bounds,
                                 std::vector<fs::path>* made) {
  Value jvm = Value::Array{};
  if (const Value* args = patch.find("+jvmArgs"); args != nullptr && args->is_array()) {
    for (const Value& arg : args->as_array()) {
      // Entries that are not texts are dropped, and the order of the others is kept.
      if (arg.is_string()) jvm.as_array().push_back(arg);
    }
  }
  Value arguments;
  arguments.set("game", Value::Array{});
  arguments.set("jvm", std::move(jvm));
  Value libraries = Value::Array{};
  if (const Value* entries = patch.find("libraries"); entries != nullptr && entries->is_array()) {
    for (const Value& entry : entries->as_array()) {
      // A rejected library is left out without giving up the whole manifest.
      if (auto rewritten = import_mmc_library(entry, instance_folder, libraries_dir, bounds, made)) {
        libraries.as_array().push_back(std::move(*rewritten));
      }
    }
  }
  const std::string* uid = text_at(patch, "uid");
  const std::string* main_class = text_at(patch, "mainClass");
  Value manifest;
  manifest.set("arguments", std::move(arguments));
  manifest.set("id", uid ? *uid : std::string());
  manifest.set("libraries", std::move(libraries));
  manifest.set("mainClass", main_class ? *main_class : std::string());
  manifest.set("releaseTime", kEpoch);
  manifest.set("time", kEpoch);
  manifest.set("type", "release");
  return manifest;
}

}  // namespace

// Gives the entry to store in the manifest, or nullopt when its path could leave the libraries
// folder. Entries hinted "local" get a path from their Maven name and may cause a file copy; the
// others are returned as they are or with a path taken from their URL.
std::optional<Value> import_mmc_library(const Value& entry, const fs::path& instance_folder,
                                        const fs::path& libraries_dir,
                                        const installations::registry::LinkBounds& bounds,
                                        std::vector<fs::path>* made) {
  const std::string* name_text = text_at(entry, "name");
  const std::string name = name_text ? *name_text : std::string();
  const std::string* hint = text_at(entry, "MMC-hint");
  if (hint != nullptr && *hint == "local") {
    // A local entry whose name gives no Maven path falls through and is handled like a remote one.
    if (const auto maven = game::loaders::maven_coordinate_path(name)) {
      if (!plain_coordinate(name)) {
        mmc_log().warn("Skipping local library with an unusable coordinate: {}", name);
        return std::nullopt;
      }
      // The instance keeps local libraries flat, by file name; the shared folder adds the Maven
      // directory.
      const fs::path source = instance_folder / "libraries" / maven->file_name;
      const fs::path destination = libraries_dir / maven->directory / maven->file_name;
      std::error_code ec;
      if (!fs::exists(fs::status(source, ec))) {
        mmc_log().warn("Local library not found in instance: {}", source.string());
      } else if (const auto real = bounds.follow(source)) {
        copy_local_library(*real, destination, made);
      }
      // Returned even when the source was missing or not copied, so the manifest still names the
      // library.
      return local_entry(name, maven->relative());
    }
  }
  Value rewritten = entry;
  const Value* downloads = entry.find("downloads");
  const Value* artifact = downloads != nullptr ? downloads->find("artifact") : nullptr;
  if (artifact == nullptr || !artifact->is_object()) return rewritten;
  const std::string* path = text_at(*artifact, "path");
  if (path != nullptr && !path->empty()) {
    if (util::file::stays_inside(*path)) return rewritten;
    mmc_log().warn("Skipping library {} whose path leaves the libraries folder: {}", name, *path);
    return std::nullopt;
  }
  const std::string* url = text_at(*artifact, "url");
  // Only tried when the artifact has no usable path. The result is checked like a given path,
  // since it too comes from the patch.
  const auto from_url = url ? game::components::url_path_after_host(*url) : std::nullopt;
  if (!from_url) return rewritten;
  if (!util::file::stays_inside(*from_url)) {
    mmc_log().warn("Skipping library {} whose path leaves the libraries folder: {}", name,
                   *from_url);
    return std::nullopt;
  }
  // The lookups give read-only pointers into entry, so the nested objects are copied, changed and
  // set back from the inside out.
  Value updated_artifact = *artifact;
  updated_artifact.set("path", *from_url);
  Value updated_downloads = *downloads;
  updated_downloads.set("artifact", std::move(updated_artifact));
  rewritten.set("downloads", std::move(updated_downloads));
  return rewritten;
}

void write_component_manifests(const installations::registry::Installation& installation,
                               const fs::path& instance_folder,
                               const installation::ImportTarget& target) {
  const fs::path libraries_dir = target.launch_dir / "libraries";
  std::vector<fs::path> within = target.links_within;
  // Links may lead into the instance itself as well as to the places the target allows.
  within.push_back(instance_folder);
  const installations::registry::LinkBounds bounds(within);
  for (const auto& component : installation.components) {
    const std::string& uid = component.uid;
    // The uid becomes part of both the patch path and the manifest path, so it is checked before
    // either is built.
    if (!instance::is_plain_name(uid)) {
      mmc_log().warn("Skipping component with an unusable uid: {}", uid);
      continue;
    }
    const fs::path patch_path = instance_folder / "patches" / (uid + ".json");
    std::error_code ec;
    if (!fs::exists(fs::status(patch_path, ec))) {
      mmc_log().warn("Patch not found for component {}: {}", uid, patch_path.string());
      continue;
    }
    const auto patch_file = bounds.follow(patch_path);
    if (!patch_file) continue;
    const auto patch = instance::read_json_value(*patch_file);
    if (!patch) {
      mmc_log().warn("Failed to read patch for {}", uid);
      continue;
    }
    // Copies local libraries as a side effect, before the component folder exists; they stay in
    // place even if the manifest then fails to be written.
    const auto manifest =
        manifest_of(*patch, instance_folder, libraries_dir, bounds, target.made_outside);
    const fs::path file = game::versions::component_manifest_in(target.game_dir, uid);
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      mmc_log().warn("Failed to create component dir for {}: {}", uid, ec.message());
      continue;
    }
    try {
      // The keys of every object in byte order: a parse sorts them.
      const std::string text =
          serde::indent_json(serde::to_json(serde::parse_value(serde::to_json(*manifest))));
      // An exception from here or from the formatting above is caught per component, so the loop
      // carries on with the next one.
      platform::atomic_write_file(file, text);
    } catch (const std::exception& e) {
      mmc_log().warn("Failed to write component manifest for {}: {}", uid, e.what());
    }
  }
}

}  // namespace fernwick::import::readers
