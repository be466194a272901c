#pragma once

#include <string>

#include "core/error.h"

namespace fernwick::game::versions {

/// The error of reading a version file. Reading gives only `IO` (the system's text) and `Json`
/// (the JSON reader's text); the other kinds are the launch's and carry fixed texts.
class ManifestError : public Error {
 public:
  enum class Kind { GameDirNotExist, JavaBinNotExist, UnknownError, IO, Json };

  ManifestError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}
  static ManifestError io(const std::string& text) { return {Kind::IO, text}; }
  static ManifestError json(const std::string& text) { return {Kind::Json, text}; }
  static ManifestError game_dir_not_exist() {
    return {Kind::GameDirNotExist, "The game directory doesn't exist."};
  }
  static ManifestError java_bin_not_exist() {
    return {Kind::JavaBinNotExist, "The java bin doesn't exist."};
  }
  static ManifestError unknown() {
    return {Kind::UnknownError, "An unexpected error has ocurred."};
  }

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace fernwick::game::versions
