#pragma once

#include <string>

#include "core/error.h"

namespace fernwick::game::launch {

/// What went wrong in a launch; the order is the one the debug form and the page know.
enum class GameErrorKind {
  kGameDirNotExist,
  kJavaBinNotExist,
  kVersionFileNotFound,
  kUnknownError,
  kMissingData,
  kMissingVariable,
  kNonUtf8Path,
  kLocalized,
  kAnyError,
  kJson,
  kIo,
  kClientDownloaderError,
  kManifestError,
};

/// The error of a launch. Its message (what()) is the text `game:error` shows; the nested errors
/// of the downloader and the version files arrive as their own finished texts.
class GameError : public Error {
 public:
  GameError(GameErrorKind kind, std::string detail = {});

  GameErrorKind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  /// The variant's name, with the detail quoted in parentheses when there is one: for log records.
  std::string debug_text() const;

 private:
  GameErrorKind kind_;
  std::string detail_;
};

}  // namespace fernwick::game::launch
