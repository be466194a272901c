#include "game/launch/game_error.h"

#include <fmt/format.h>

namespace fernwick::game::launch {
namespace {

std::string user_text(GameErrorKind kind, const std::string& detail) {
  switch (kind) {
    case GameErrorKind::kGameDirNotExist: return "The game directory doesn't exist.";
    case GameErrorKind::kJavaBinNotExist: return "The java bin doesn't exist.";
    case GameErrorKind::kVersionFileNotFound: return "The version file (.json) doesn't exist.";
    case GameErrorKind::kUnknownError: return "An unexpected error has ocurred.";
    case GameErrorKind::kMissingData: return "Required data is missing: " + detail;
    case GameErrorKind::kMissingVariable: return "Required launch variable is missing: " + detail;
    case GameErrorKind::kNonUtf8Path: return "Path contains invalid UTF-8: " + detail;
    // "Any error" alone tells the user nothing: the message it was built from is shown.
    case GameErrorKind::kAnyError:
    case GameErrorKind::kLocalized:
    case GameErrorKind::kJson:
    case GameErrorKind::kIo:
    case GameErrorKind::kClientDownloaderError:
    case GameErrorKind::kManifestError: return detail;
  }
  return detail;
}

std::string_view kind_name(GameErrorKind kind) {
  switch (kind) {
    case GameErrorKind::kGameDirNotExist: return "GameDirNotExist";
    case GameErrorKind::kJavaBinNotExist: return "JavaBinNotExist";
    case GameErrorKind::kVersionFileNotFound: return "VersionFileNotFound";
    case GameErrorKind::kUnknownError: return "UnknownError";
    case GameErrorKind::kMissingData: return "MissingData";
    case GameErrorKind::kMissingVariable: return "MissingVariable";
    case GameErrorKind::kNonUtf8Path: return "NonUtf8Path";
    case GameErrorKind::kLocalized: return "Localized";
    case GameErrorKind::kAnyError: return "AnyError";
    case GameErrorKind::kJson: return "Json";
    case GameErrorKind::kIo: return "Io";
    case GameErrorKind::kClientDownloaderError: return "ClientDownloaderError";
    case GameErrorKind::kManifestError: return "ManifestError";
  }
  return "UnknownError";
}

bool has_payload(GameErrorKind kind) { return kind >= GameErrorKind::kMissingData; }

}  // namespace

GameError::GameError(GameErrorKind kind, std::string detail)
    : Error(user_text(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

std::string GameError::debug_text() const {
  if (!has_payload(kind_)) return std::string(kind_name(kind_));
  std::string quoted;
  for (const char c : detail_) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return fmt::format("{}(\"{}\")", kind_name(kind_), quoted);
}

}  // namespace fernwick::game::launch
