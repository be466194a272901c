#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "serde/record.h"

namespace fernwick::content::providers {

/// The payload of `mod-download:progress`: how far one content operation the page follows got.
struct ModDownloadProgress {
  std::string id;
  std::string name;
  std::uint64_t current = 0;
  std::uint64_t total = 0;  ///< 0 when unknown
  std::string phase;
  std::optional<std::string> current_item;
  std::optional<std::string> installation_id;

  bool operator==(const ModDownloadProgress&) const = default;
};

}  // namespace fernwick::content::providers

template <>
struct fernwick::serde::Record<fernwick::content::providers::ModDownloadProgress> {
  using T = fernwick::content::providers::ModDownloadProgress;
  static constexpr std::string_view name = "ModDownloadProgress";
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("name", &T::name),
                                            field("current", &T::current),
                                            field("total", &T::total),
                                            field("phase", &T::phase),
                                            field("current_item", &T::current_item),
                                            field("installation_id", &T::installation_id)};
};

namespace fernwick::content::providers {

/// Sends the record to the page as `mod-download:progress`; while the main window is not there
/// the event is dropped without a log record. Never fails, never waits for the page.
void emit_mod_download_progress(const ModDownloadProgress& progress);

/// Sends `event` with `payload_json` to the page when the main window is there; otherwise drops it
/// without a log record (the content downloads' change events).
void emit_quietly(std::string_view event, std::string payload_json);

/// The progress context of one update check: "updates:mods:{}" and the like, the installation
/// id as its name, and the number of entries to check.
struct UpdateCheckProgress {
  std::string id;
  std::string name;
  std::uint64_t total = 0;
};

/// One event of an update check: phase "checking_updates" while `current` is below the total,
/// "done" once it reaches it.
void report_update_check_progress(const UpdateCheckProgress& context, std::uint64_t current);

}  // namespace fernwick::content::providers
