#pragma once

#include <string>
#include <utility>

#include "content/providers/provider_records.h"
#include "core/error.h"

namespace fernwick::content::providers {

/// A failure of a content source's operation or of a content download; the text is the user's.
class ProviderError : public Error {
 public:
  using Error::Error;
};

/// An install whose main file is in place but one of whose required dependencies could not be
/// downloaded: the text names the dependency ("Failed to download dependency {}: {}"), and the
/// installed main file comes with it so that the caller can still record it.
class DependencyDownloadError : public ProviderError {
 public:
  DependencyDownloadError(std::string text, InstalledFile installed)
      : ProviderError(std::move(text)), installed_(std::move(installed)) {}
  [[nodiscard]] const InstalledFile& installed() const { return installed_; }

 private:
  InstalledFile installed_;
};

}  // namespace fernwick::content::providers
