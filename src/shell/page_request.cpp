#include "shell/page_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "shell/page_file_map.h"

namespace fernwick::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not valid.
size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t length = utf8_sequence_length(bytes);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return out;
}

// "a//b/./c" -> "/a/b/c": the name's components joined with "/" under one leading "/".
std::string key_of(std::string_view name) {
  std::string key;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") key += "/" + std::string(part);
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

bool starts_with_html_tag(std::string_view content) {
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",    "<DIV", "<FONT", "<TABLE",
      "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR",    "<P",   "<!--"};
  const size_t first = content.find_first_not_of(" \t\n\r\f");
  if (first == std::string_view::npos) return false;
  content.remove_prefix(first);
  for (const std::string_view tag : kTags) {
    if (content.size() <= tag.size()) continue;
    const bool same = std::equal(tag.begin(), tag.end(), content.begin(), [](char a, char b) {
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
  if (content.starts_with(std::string_view("\x00\x01\x00\x00\x00", 5))) {
    return "application/font-sfnt";
  }
  if (content.starts_with("OTTO")) return "application/font-sfnt";
  if (content.starts_with("wOFF")) return "application/font-woff";
  if (content.starts_with("wOF2")) return "application/font-woff2";
  if (starts_with_html_tag(content)) return "text/html";
  return std::nullopt;
}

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

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return to_utf8_lossy(bytes);
}

std::string content_type_for(std::string_view content, std::string_view name) {
  if (const auto sniffed = sniff(content)) return std::string(*sniffed);
  return std::string(by_extension(name));
}

std::optional<PageResponse> resolve_page_request(const PageFileMap& files, std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode_lossy(path);
  if (name.empty()) name = "index.html";
  else if (name.front() == '/') name.erase(0, 1);
  const std::array<std::string, 4> candidates = {key_of(name), key_of(name + ".html"),
                                                 key_of(name + "/index.html"), "/index.html"};
  for (const auto& key : candidates) {
    if (auto content = files.get_file(key)) {
      std::string type = content_type_for(*content, name);
      return PageResponse{key, std::move(*content), std::move(type)};
    }
  }
  return std::nullopt;
}

}  // namespace fernwick::shell
