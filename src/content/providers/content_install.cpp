/*
 * Downloads content files into a content folder and records where they came from.
 * install_dependencies drops repeated projects, looks the others up one after another and hands
 * each find to place_dependency, which downloads the file unless it is there and then records its
 * origin. A failed download does not end the run: the first failure text is returned at the end.
 * Cancellation and errors from the lookup are thrown to the caller instead.
 */
#include "content/providers/content_install.h"

#include <unordered_set>

#include <fmt/format.h>

#include "content/providers/content_folders.h"
#include "content/providers/provider_error.h"
#include "content/providers/service_address.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/content/archive_opener.h"

namespace fernwick::content::providers {
namespace asio = boost::asio;
namespace fs = std::filesystem;

// Looks at the entry itself without following a link, so a link whose target is missing counts as
// present. When the state cannot be read the answer is false.
bool already_present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

asio::awaitable<void> tell_chosen(const BeforePlacing& before_placing, const InstalledFile& chosen,
                                  std::uint64_t size) {
  if (before_placing) co_await before_placing(chosen, size);
}

asio::awaitable<void> download_into(const fs::path& folder, const SourceFile& file,
                                    ProgressLabel label,
                                    std::optional<cancellation::CancelToken> cancel) {
  // file_in_content_dir throws for a name that is not plain, so such a name fails before
  // download_to_store is called.
  StoreDownload download{.url = file.url,
                         .destination = file_in_content_dir(folder, file.file_name),
                         .expected_size = file.size,
                         .domain = content_domain_of_folder(folder),
                         .progress = std::move(label),
                         .cancel = std::move(cancel),
                         .digest = file.digest};
  co_await download_to_store(std::move(download));
}

// A failure is logged and goes no further, so a file that was placed does not turn into a failed
// install for want of its record.
void record_content_origin(const fs::path& folder, installations::content::OriginItem item) {
  try {
    installations::content::record_origins(folder, content_kind_of_folder(folder), {item},
                                           &installations::content::open_archive_entries);
  } catch (const std::exception& failure) {
    log::logger("modification::commands::shared")
        .warn("Failed to record the origin of {}: {}", item.file_name, failure.what());
  }
}

namespace {

// Places one dependency; the text of its failure, or nothing.
asio::awaitable<std::optional<std::string>> place_dependency(const InstallRequest& request,
                                                             const ResolvedDependency& found,
                                                             DependencyPolicy policy) {
  // Joined without a check of its own, because install_dependencies has already refused names that
  // are not plain. An absolute name would replace target_dir altogether.
  const fs::path target = request.target_dir / found.file.file_name;
  if (!already_present(target)) {
    ProgressLabel label{request.modification_id, request.modification_name, "downloading"};
    try {
      co_await download_into(request.target_dir, found.file, std::move(label),
                             request.cancel_token);
    } catch (const std::exception& failure) {
      // The token tells a cancelled download from a failed one: cancelling must end the whole run
      // and not pass as the failure of one dependency.
      if (request.cancel_token.is_cancelled()) throw ProviderError("cancelled");
      const auto text =
          fmt::format("Failed to download dependency {}: {}", found.file.file_name, failure.what());
      log::logger(policy.log_target).warn("{}", text);
      co_return text;
    }
  }
  // Also reached for a file that was there before, whose origin is then recorded from this lookup.
  auto record = run_blocking("record_content_origin", [&] {
    record_content_origin(request.target_dir, {.file_name = found.file.file_name,
                                               .origin = {.project_id = found.project_id,
                                                          .source = std::string(policy.source),
                                                          .version_id = found.version_id},
                                               .version = found.version});
  });
  co_await std::move(record);
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<std::optional<std::string>> install_dependencies(
    const InstallRequest& request, const std::vector<std::string>& listed, DependencyLookup lookup,
    DependencyPolicy policy) {
  // A project listed again is the same dependency: looked up once, whatever a file repeats.
  std::vector<std::string> project_ids;
  // Holds views into listed, which must stay alive and unchanged meanwhile. The first mention sets
  // the order: a, b, a gives a, b.
  std::unordered_set<std::string_view> seen;
  for (const auto& id : listed) {
    if (seen.insert(id).second) project_ids.push_back(id);
  }
  const std::uint64_t total = project_ids.size();
  const auto progress = [&](std::uint64_t current, std::optional<std::string> item) {
    emit_mod_download_progress({.id = request.modification_id,
                                .name = request.modification_name,
                                .current = current,
                                .total = total,
                                .phase = "dependencies",
                                .current_item = std::move(item)});
  };
  progress(0, std::nullopt);
  std::optional<std::string> first_failure;
  for (std::uint64_t i = 0; i < total; ++i) {
    if (request.cancel_token.is_cancelled()) throw ProviderError("cancelled");
    const auto found = co_await lookup(project_ids[i]);
    // A refused name goes on to the skipped case at the end of the loop, as does a lookup without
    // a result.
    if (found && !is_plain_file_name(found->file.file_name)) {
      log::logger(policy.log_target)
          .warn("Skipped dependency {}: Invalid file name {}", project_ids[i],
                json_string(found->file.file_name));
    } else if (found) {
      auto failure = co_await place_dependency(request, *found, policy);
      // Later failures are only logged, by place_dependency; the caller gets the first one.
      if (failure && !first_failure) first_failure = std::move(failure);
      progress(i + 1, policy.names_item ? std::optional(found->file.file_name) : std::nullopt);
      continue;
    }
    // Without event_for_skipped the count jumps: when the second of three projects is skipped, the
    // events carry 0, 1 and 3.
    if (policy.event_for_skipped) progress(i + 1, std::nullopt);
  }
  co_return first_failure;
}

}  // namespace fernwick::content::providers
