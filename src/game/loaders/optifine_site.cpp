/*
 * Builds the OptiFine addresses and finds the real file link in the download page's HTML. The page
 * is scanned as plain text, not parsed, so only quoted href values are considered.
 */
#include "game/loaders/optifine_site.h"

#include <fmt/format.h>

#include "game/install/maven_coordinate.h"

namespace fernwick::game::loaders {

std::string optifine_direct_url(std::string_view base, std::string_view filename) {
  return install::join_repository_url(base, fmt::format("download?f={}", filename));
}

std::string optifine_download_page_url(std::string_view base, std::string_view filename) {
  return install::join_repository_url(base, fmt::format("adloadx?f={}", filename));
}

std::optional<std::string> optifine_link_from_page(std::string_view html, std::string_view base) {
  constexpr std::string_view kLink = "downloadx?f=";
  for (std::size_t at = html.find("href="); at != std::string_view::npos;
       at = html.find("href=", at + 1)) {
    std::size_t start = at + 5;
    if (start >= html.size()) break;
    const char quote = html[start];
    // The value must end at the same kind of quote that opened it; an unquoted one is passed over
    // and the search goes on.
    if (quote != '\'' && quote != '"') continue;
    ++start;
    const std::size_t end = html.find(quote, start);
    if (end == std::string_view::npos) break;
    std::string_view link = html.substr(start, end - start);
    if (!link.starts_with(kLink)) continue;
    std::string unescaped;
    for (std::size_t i = 0; i < link.size(); ++i) {
      if (link.substr(i).starts_with("&amp;")) {
        unescaped += '&';
        // Four characters are skipped here and the loop's own step skips the fifth of "&amp;". So
        // "downloadx?f=a.jar&amp;x=1" becomes "downloadx?f=a.jar&x=1".
        i += 4;
      } else {
        unescaped += link[i];
      }
    }
    return install::join_repository_url(base, unescaped);
  }
  return std::nullopt;
}

}  // namespace fernwick::game::loaders
