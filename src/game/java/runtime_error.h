#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::game::java {

/// The failure of finding or installing a Java runtime. Its text is what the user sees.
class JavaRuntimeError : public Error {
 public:
  static constexpr std::string_view kUnexpected = "An unexpected error has ocurred. ";

  /// RuntimeListUnreachable: the runtime list could not be had (shown as UnknownError is).
  enum class Kind { UnknownError, IO, Download, JavaRuntimeUnavailable, RuntimeListUnreachable };

  JavaRuntimeError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}

  /// "An unexpected error has ocurred. {detail}".
  static JavaRuntimeError unknown(const std::string& detail) {
    return {Kind::UnknownError, std::string(kUnexpected) + detail};
  }
  /// The runtime list's request failed: "An unexpected error has ocurred. {request's text}".
  static JavaRuntimeError list_unreachable(const std::string& request_text) {
    return {Kind::RuntimeListUnreachable, std::string(kUnexpected) + request_text};
  }
  static JavaRuntimeError io(const std::string& text) { return {Kind::IO, text}; }
  static JavaRuntimeError download(const std::string& text) { return {Kind::Download, text}; }
  static JavaRuntimeError unavailable() {
    return {Kind::JavaRuntimeUnavailable, "No Java runtime is published for this platform"};
  }

  Kind kind() const { return kind_; }
  /// The text without "An unexpected error has ocurred. " in front.
  std::string_view detail() const {
    std::string_view text = what();
    if (text.starts_with(kUnexpected)) text.remove_prefix(kUnexpected.size());
    return text;
  }

 private:
  Kind kind_;
};

}  // namespace fernwick::game::java
