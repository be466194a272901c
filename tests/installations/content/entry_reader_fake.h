#pragma once

#include <map>
#include <set>
#include <string>

#include "installations/content/archive_entries.h"

namespace fernwick::installations::content::testing {

/// An archive made of named texts; the entries named in `unopenable` exist but cannot be opened.
inline EntryReader archive_of(std::map<std::string, std::string> entries,
                              std::set<std::string> unopenable = {}) {
  return [entries = std::move(entries), unopenable = std::move(unopenable)](
             std::string_view name, std::size_t cap) -> std::optional<std::string> {
    const auto it = entries.find(std::string(name));
    if (it == entries.end() || unopenable.contains(it->first)) return std::nullopt;
    return it->second.substr(0, cap);
  };
}

}  // namespace fernwick::installations::content::testing
