#pragma once

#include <optional>
#include <string>
#include <string_view>

// The OptiFine site's addresses: the file itself, and the download page that shows an
// advertisement and links the file with a one-time token.
namespace fernwick::game::loaders {

/// {base}/download?f={filename}
std::string optifine_direct_url(std::string_view base, std::string_view filename);

/// {base}/adloadx?f={filename}
std::string optifine_download_page_url(std::string_view base, std::string_view filename);

/// The file link of a download page: the first href that starts with "downloadx?f=", with
/// "&amp;" read as "&", joined to `base`. Links to anywhere else are not taken.
std::optional<std::string> optifine_link_from_page(std::string_view html, std::string_view base);

}  // namespace fernwick::game::loaders
