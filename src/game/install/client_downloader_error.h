#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::game::install {

/// The error of the game downloader: its text is the user text of its kind.
class ClientDownloaderError : public Error {
 public:
  enum class Kind : std::uint8_t {
    UnknownError,  ///< "An unexpected error has ocurred. {message}"
    NoSuchVersion,
    NoSuchDirectory,
    DownloadError,  ///< a background task failed: its text
    ZipError,
    Request,
    IO,
    Json,
    Download,  ///< a per-file failure: its text
    JavaRuntimeUnavailable,
  };

  /// UnknownError: shows "An unexpected error has ocurred. {message}".
  static ClientDownloaderError unknown(const std::string& message);
  /// Any other kind, shown as `text`.
  ClientDownloaderError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}

  [[nodiscard]] Kind kind() const { return kind_; }
  /// The text without what its kind puts in front ("An unexpected error has ocurred. ").
  [[nodiscard]] std::string_view detail() const;

 private:
  Kind kind_;
};

}  // namespace fernwick::game::install
