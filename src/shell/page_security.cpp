/*
 * Builds the Content-Security-Policy value for an HTML page. The page is scanned for script
 * elements without a src attribute, and the digest of each one's text is added to script-src,
 * beside 'self' for scripts loaded from the page's own origin.
 */
#include "shell/page_security.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace fernwick::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whether the opening tag's attributes (the text between "<script" and ">") name a src.
bool names_source(std::string_view attributes) {
  const std::string text = lower(attributes);
  for (std::size_t at = text.find("src"); at != std::string::npos; at = text.find("src", at + 1)) {
    // The name must start a word, so "data-src=" does not count, while "src =" does.
    const bool starts_word = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
    std::size_t after = at + 3;
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (starts_word && after < text.size() && text[after] == '=') return true;
  }
  return false;
}

}  // namespace

std::string script_digest(std::string_view script) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr);
  // Base64 turns each 3 bytes, or part of them, into 4 characters, and EVP_EncodeBlock adds a NUL.
  // A SHA-256 digest of 32 bytes gives 44 characters.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int size = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), size) + "'";
}

// The returned views point into html, which must outlive them.
std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  // Lowering keeps the length, so offsets found in the copy hold for html. The scripts are cut
  // from html itself because a digest covers the exact text, case and white space included.
  const std::string text = lower(html);
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = text.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t close = text.find("</script", tag_end);
    if (close == std::string::npos) break;
    const std::string_view attributes = html.substr(at + 7, tag_end - at - 7);
    if (!names_source(attributes)) scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    at = close;
  }
  return scripts;
}

std::string content_security_policy(std::string_view html) {
  std::string scripts = "script-src 'self'";
  for (const std::string_view script : inline_scripts(html)) {
    scripts += " " + script_digest(script);
  }
  return scripts + "; object-src 'none'; base-uri 'self'";
}

}  // namespace fernwick::shell
