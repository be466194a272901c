#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "serde/enum.h"
#include "serde/record.h"

namespace fernwick::import::instance {

enum class ImportPhase { kReading, kExtracting, kCopying, kDone };

}  // namespace fernwick::import::instance

template <>
struct fernwick::serde::Enum<fernwick::import::instance::ImportPhase> {
  using E = fernwick::import::instance::ImportPhase;
  static constexpr auto variants =
      std::array{variant(E::kReading, "reading"), variant(E::kExtracting, "extracting"),
                 variant(E::kCopying, "copying"), variant(E::kDone, "done")};
};

namespace fernwick::import::instance {

/// The payload of `import:progress`.
struct ImportProgress {
  std::string id;  ///< the operation id of the import
  std::uint32_t current = 0;
  std::uint32_t total = 0;
  ImportPhase phase = ImportPhase::kReading;

  bool operator==(const ImportProgress&) const = default;
};

/// Where an import reports its progress; may be called from several threads at once.
using ProgressSink = std::function<void(const ImportProgress&)>;

/// A count as the 32 bits the page receives: at most 4294967295.
std::uint32_t capped_count(std::uint64_t count);

}  // namespace fernwick::import::instance

template <>
struct fernwick::serde::Record<fernwick::import::instance::ImportProgress> {
  using T = fernwick::import::instance::ImportProgress;
  static constexpr std::string_view name = "ImportProgress";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("current", &T::current),
                                            field("total", &T::total), field("phase", &T::phase)};
};
