/*
 * Maps a request path to an embedded page file and names its content type. The path is decoded and
 * turned into four candidate keys, which are looked up in order until one yields content. The type
 * comes from the content's first bytes where they are recognised and otherwise from the extension
 * of the requested name, not of the key that was found. Keys are only compared with those in the
 * map and never opened as file names.
 */
#include "shell/page_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/log.h"
#include "shell/page_file_map.h"
#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::shell {
namespace {

// "a//b/./c" -> "/a/b/c": the name's components joined with "/" under one leading "/".
std::string key_of(std::string_view name) {
  std::string key;
  size_t start = 0;
  while (start <= name.size()) {
    // The last component has no "/" after it; min turns npos into the end of the name.
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    // Only empty and "." parts vanish. A ".." stays in the key as ordinary text and removes
    // nothing before it.
    if (!part.empty() && part != ".") key += "/" + std::string(part);
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

// Ignores leading white space and letter case, and wants a space or ">" after the tag. "<br>"
// fails on "<B", where the next character is "r", and then matches "<BR".
bool starts_with_html_tag(std::string_view content) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                             "<HTML",
                                                             "<HEAD",
                                                             "<SCRIPT",
                                                             "<IFRAME",
                                                             "<H1",
                                                             "<DIV",
                                                             "<FONT",
                                                             "<TABLE",
                                                             "<A",
                                                             "<STYLE",
                                                             "<TITLE",
                                                             "<B",
                                                             "<BODY",
                                                             "<BR",
                                                             "<P",
                                                             "<!--"};
  const size_t first = content.find_first_not_of(" \t\n\r\f");
  if (first == std::string_view::npos) return false;
  content.remove_prefix(first);
  for (const std::string_view tag : kTags) {
    // Content must be longer than the tag, so that both the comparison and the read of the
    // character after it stay within bounds.
    if (content.size() <= tag.size()) continue;
    const bool same = std::equal(tag.begin(), tag.end(), content.begin(), [](char a, char b) {
      // Only the content's side is upper-cased, so an entry of kTags with a small letter would
      // never match.
      return a == std::toupper(static_cast<unsigned char>(b));
    });
    const char next = content[tag.size()];
    if (same && (next == ' ' || next == '>')) return true;
  }
  return false;
}

std::optional<std::string_view> sniff(std::string_view content) {
  if (content.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (content.starts_with("GIF87a") || content.starts_with("GIF89a")) return "image/gif";
  if (content.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  // The length is spelled out because the literal starts with a NUL: read as a C string it would
  // be an empty prefix, which all content starts with.
  if (content.starts_with(std::string_view("\x00\x01\x00\x00\x00", 5))) {
    return "application/font-sfnt";
  }
  if (content.starts_with("OTTO")) return "application/font-sfnt";
  if (content.starts_with("wOFF")) return "application/font-woff";
  if (content.starts_with("wOF2")) return "application/font-woff2";
  if (starts_with_html_tag(content)) return "text/html";
  return std::nullopt;
}

// Matches case as written: "app.js" is text/javascript, while "app.JS" falls through to the
// general binary type.
std::string_view by_extension(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes = {{
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".html", "text/html"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

// The step is the index of the candidate that just missed, and the message names the one tried
// next. The last index logs nothing, as no candidate follows it.
void log_fallback(size_t step, const std::string& name) {
  auto& logger = log::logger("shell::page");
  switch (step) {
    case 0: logger.debug("Asset `{}` not found; fallback to {}.html", name, name); break;
    case 1: logger.debug("Asset `{}` not found; fallback to {}/index.html", name, name); break;
    case 2: logger.debug("Asset `{}` not found; fallback to index.html", name); break;
    default: break;
  }
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  // The usual name, ASCII without an escape, is already what decoding would make of it.
  const bool as_it_is = std::ranges::all_of(
      text, [](char c) { return c != '%' && static_cast<unsigned char>(c) < 0x80; });
  if (as_it_is) return std::string(text);
  return util::text::utf8_lossy(util::text::percent_decode(text));
}

std::string content_type_for(std::string_view content, std::string_view name) {
  if (const auto sniffed = sniff(content)) return std::string(*sniffed);
  return std::string(by_extension(name));
}

std::optional<PageResponse> resolve_page_request(const PageFileMap& files, std::string_view path) {
  // One trailing slash goes before decoding, so "/" becomes empty and then "index.html", while an
  // escaped "%2F" at the end is not stripped here.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode_lossy(path);
  if (name.empty())
    name = "index.html";
  else if (name.front() == '/')
    name.erase(0, 1);
  // For "/docs/" the name is "docs" and the candidates are "/docs", "/docs.html",
  // "/docs/index.html" and "/index.html".
  const std::array<std::string, 4> candidates = {key_of(name), key_of(name + ".html"),
                                                 key_of(name + "/index.html"), "/index.html"};
  for (size_t i = 0; i < candidates.size(); ++i) {
    // A stored file that does not decompress counts as missing, and the search moves on to the
    // next candidate.
    if (auto content = files.get_file(candidates[i])) {
      // When "/app.js" falls back to an index page that opens with a known HTML tag, the content
      // decides and the answer is text/html despite the name.
      std::string type = content_type_for(*content, name);
      return PageResponse{candidates[i], std::move(*content), std::move(type)};
    }
    log_fallback(i, name);
  }
  return std::nullopt;
}

}  // namespace fernwick::shell
