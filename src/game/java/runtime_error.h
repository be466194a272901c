#pragma once

#include <string>

#include "core/error.h"

namespace fernwick::game::java {

/// The failure of finding or installing a Java runtime. Its text is what the user sees.
class JavaRuntimeError : public Error {
 public:
  enum class Kind { UnknownError, IO, Download, JavaRuntimeUnavailable };

  JavaRuntimeError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}

  /// "An unexpected error has ocurred. {detail}".
  static JavaRuntimeError unknown(const std::string& detail) {
    return {Kind::UnknownError, "An unexpected error has ocurred. " + detail};
  }
  static JavaRuntimeError io(const std::string& text) { return {Kind::IO, text}; }
  static JavaRuntimeError download(const std::string& text) { return {Kind::Download, text}; }
  static JavaRuntimeError unavailable() {
    return {Kind::JavaRuntimeUnavailable, "No Java runtime is published for this platform"};
  }

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace fernwick::game::java
