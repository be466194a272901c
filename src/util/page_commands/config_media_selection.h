#pragma once

#include <optional>
#include <string>

#include "util/media/main_media.h"

namespace fernwick::util {

/// The selection kept as `main_media` in the launcher settings; every change is written to
/// common.json while the settings lock is held.
class ConfigMediaSelection final : public MediaSelection {
 public:
  std::optional<std::string> selected() override;
  void select(const std::string& name) override;
  void clear_if_selected(const std::string& name) override;
  void clear() override;
};

}  // namespace fernwick::util
