#include "game/install/client_downloader_error.h"

namespace fernwick::game::install {

ClientDownloaderError ClientDownloaderError::unknown(const std::string& message) {
  return ClientDownloaderError(Kind::UnknownError, "An unexpected error has ocurred. " + message);
}

}  // namespace fernwick::game::install
