#pragma once

#include <optional>
#include <string>

#include <fmt/format.h>

namespace fernwick::game::session {

/// An optional text as the log shows it: Some("text") or None.
inline std::string debug_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : "None";
}

}  // namespace fernwick::game::session
