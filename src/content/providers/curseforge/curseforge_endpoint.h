#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/request_options.h"

namespace fernwick::content::providers::curseforge {

/// The game's id at CurseForge.
inline constexpr std::string_view kGameId = "432";
/// The public site whose project pages the restricted-file marker names.
inline constexpr std::string_view kCurseForgeSite = "https://www.curseforge.com";

/// The address of a mod project's page on the public site.
std::string curseforge_project_page(std::string_view project_id);

/// The text that tells the page a file may only be fetched from the site: "CURSEFORGE_RESTRICTED:"
/// and the project page's address.
std::string restricted_download(std::string_view page);

/// The API root: the `curseforge_base_url` setting without its trailing "/" when set and not
/// empty, else the public API. Read at every call.
std::string curseforge_base_url();

/// The `curseforge_api_key` setting exactly as stored when set and not empty, else the key the
/// build was configured with (FERNWICK_CURSEFORGE_API_KEY). Read at every call.
std::string curseforge_api_key();

/// A GET of the base URL followed by `path` (which may carry its own query), labelled
/// `context`, two attempts one second apart, with the key as "x-api-key".
net::http::RequestOptions curseforge_request_options(std::string_view path, std::string context);

/// The same as a POST carrying the record as its JSON body (the batch file lookup).
template <class T>
net::http::RequestOptions curseforge_batch_request_options(std::string_view path,
                                                           std::string context, const T& body) {
  auto options = curseforge_request_options(path, std::move(context));
  options.method = "POST";
  options.idempotent = true;  // a lookup: sending it twice reads twice
  options.with_json_body(body);
  return options;
}

/// The class (top-level project type) of a project type: "resourcepack" 12, "modpack" 4471,
/// "shader" 6552, anything else 6 (mods).
std::int64_t curseforge_class_id(std::string_view project_type);

}  // namespace fernwick::content::providers::curseforge
