#pragma once

#include <optional>
#include <string>

#include "media/main_media.h"

namespace fernwick::media {

/// The selection kept as `main_media` in the launcher settings; every change is written to
/// common.json while the settings lock is held.
class SettingsMediaSelection final : public MediaSelection {
 public:
  std::optional<std::string> selected() override;
  void select(const std::string& name) override;
  void clear_if_selected(const std::string& name) override;
  void clear() override;
};

}  // namespace fernwick::media
