#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernwick::shell {

/// The content-security digest ("'sha256-<base64>'") of a script's text.
std::string script_digest(std::string_view script);

/// The texts of the inline scripts of an HTML document (script elements without a src).
std::vector<std::string_view> inline_scripts(std::string_view html);

/// The Content-Security-Policy of an HTML page file: scripts only from the page's own origin,
/// an inline one only by the digest of a script the file itself holds, so neither a script
/// element nor an event-handler attribute that remote content slips into the page runs; no
/// plugins, and no <base> that moves relative addresses elsewhere.
std::string content_security_policy(std::string_view html);

}  // namespace fernwick::shell
