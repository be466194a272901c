/*
 * Builds and takes apart the text of an unknown error, using one shared prefix constant so that
 * detail() removes exactly what unknown() adds.
 */
#include "game/install/client_downloader_error.h"

namespace fernwick::game::install {
namespace {

constexpr std::string_view kUnknownPrefix = "An unexpected error has ocurred. ";

}  // namespace

ClientDownloaderError ClientDownloaderError::unknown(const std::string& message) {
  return ClientDownloaderError(Kind::UnknownError, std::string(kUnknownPrefix) + message);
}

// The view points into this error's own text and must not outlive it.
std::string_view ClientDownloaderError::detail() const {
  std::string_view text = what();
  if (kind_ == Kind::UnknownError && text.starts_with(kUnknownPrefix))
    text.remove_prefix(kUnknownPrefix.size());
  return text;
}

}  // namespace fernwick::game::install
