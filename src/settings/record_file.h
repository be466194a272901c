#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "serde/json.h"
#include "settings/settings_file.h"

namespace fernwick::settings {

/// Writes `record` as compact JSON over `path` by the save rule. Throws SettingsFileError
/// "Failed to write {path}: {cause}", the cause being the writer's or the system's text.
template <class T>
void write_record_file(const std::filesystem::path& path, const T& record) {
  std::string json;
  try {
    json = serde::to_json(record);
  } catch (const std::exception& e) {
    throw SettingsFileError(fmt::format("Failed to write {}: {}", path.string(), e.what()));
  }
  write_settings_text(path, json);
}

/// Writes like write_record_file and logs a failure at error level (target
/// "Fernwick::api::config") instead of throwing it.
void log_write_failure(const std::exception& failure);
template <class T>
void save_record_file(const std::filesystem::path& path, const T& record) {
  try {
    write_record_file(path, record);
  } catch (const std::exception& e) {
    log_write_failure(e);
  }
}

/// The load rule for a record file: the record read from `path`; `make_default()` written back
/// (with save_record_file) when the file is missing; `make_default()` and a report (the file
/// kept aside at its next save) when it cannot be read or parsed.
template <class T, class MakeDefault>
T load_record_file(const std::filesystem::path& path, MakeDefault make_default) {
  return load_settings_file(
      path, [](std::string_view text) { return serde::from_json<T>(text); },
      [&]() -> T { return make_default(); },
      [&](const T& record) { save_record_file(path, record); });
}

/// The text `member` of the record in the file at `path`: the empty text when the file is
/// missing or leaves it unset; a file that cannot be read or parsed is reported (see
/// report_unreadable) and counts as empty. Blocking.
template <class T>
std::string load_record_text(const std::filesystem::path& path,
                             std::optional<std::string> T::*member) {
  try {
    const auto text = read_settings_text(path);
    if (!text) return {};
    return (serde::from_json<T>(*text).*member).value_or("");
  } catch (const Error& e) {
    report_unreadable(path, e.what());
    return {};
  }
}

}  // namespace fernwick::settings
