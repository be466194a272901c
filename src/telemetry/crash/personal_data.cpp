#include "telemetry/crash/personal_data.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace fernwick::telemetry::crash {
namespace {

constexpr std::string_view kRedacted = "[redacted]";

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// Replaces every occurrence of `needle` standing as a whole word (or path part).
std::string replace_word(std::string_view text, std::string_view needle, std::string_view with) {
  if (needle.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  while (true) {
    const auto found = text.find(needle, from);
    if (found == std::string_view::npos) break;
    const std::size_t end = found + needle.size();
    const bool starts_word = found == 0 || !word_char(text[found - 1]);
    const bool ends_word = end == text.size() || !word_char(text[end]);
    out.append(text.substr(from, found - from));
    out.append(starts_word && ends_word ? with : needle);
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

// Names whose value is a secret when they are followed by "=" or ":".
constexpr std::array kSecretNames = {
    std::string_view("access_token"),  std::string_view("refresh_token"),
    std::string_view("accesstoken"),   std::string_view("refreshtoken"),
    std::string_view("id_token"),      std::string_view("token"),
    std::string_view("secret"),        std::string_view("password"),
    std::string_view("passwd"),        std::string_view("api_key"),
    std::string_view("apikey"),        std::string_view("api-key"),
    std::string_view("authorization"), std::string_view("cookie"),
    std::string_view("key"),
};

bool value_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '&' ||
         c == ',' || c == ';' || c == '}' || c == ')' || c == ']';
}

// "name=value", "name: value", "\"name\": \"value\"" and "Bearer value" lose their value.
std::string redact_secrets(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t value_start = std::string_view::npos;
    if (starts_with_ignoring_case(text, i, "bearer ") ||
        starts_with_ignoring_case(text, i, "basic ")) {
      if (i == 0 || !word_char(text[i - 1])) value_start = text.find(' ', i) + 1;
    }
    if (value_start == std::string_view::npos && (i == 0 || !word_char(text[i - 1]))) {
      for (const std::string_view name : kSecretNames) {
        // "…_token", "x-api-key" and the like count as well: the name may end a longer word.
        std::size_t word_end = i;
        while (word_end < text.size() && (word_char(text[word_end]) || text[word_end] == '-')) {
          ++word_end;
        }
        const std::string_view word = text.substr(i, word_end - i);
        if (word.size() < name.size()) continue;
        if (!starts_with_ignoring_case(text, word_end - name.size(), name)) continue;
        std::size_t j = word_end;
        while (j < text.size() && (text[j] == '"' || text[j] == '\'' || text[j] == ' ')) ++j;
        if (j >= text.size() || (text[j] != '=' && text[j] != ':')) break;
        ++j;
        while (j < text.size() && (text[j] == '"' || text[j] == '\'' || text[j] == ' ')) ++j;
        value_start = j;
        break;
      }
    }
    if (value_start == std::string_view::npos || value_start > text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t value_stop = value_start;
    // "Authorization: Bearer <token>": the scheme word and the token go together.
    if ((starts_with_ignoring_case(text, value_start, "bearer ") ||
         starts_with_ignoring_case(text, value_start, "basic "))) {
      value_stop = text.find(' ', value_start) + 1;
    }
    while (value_stop < text.size() && !value_end(text[value_stop])) ++value_stop;
    out.append(text.substr(i, value_start - i));
    if (value_stop > value_start) out.append(kRedacted);
    i = value_stop;
  }
  return out;
}

bool token_char(char c) { return word_char(c) || c == '-' || c == '.' || c == '%' || c == '+'; }

// "example.org": a dotted name ending in a word of letters ("fabric@0.15" is a version).
bool mail_domain(std::string_view domain) {
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos || domain.size() - dot < 3) return false;
  return std::ranges::all_of(domain.substr(dot + 1), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Web tokens ("eyJ…"), user information in URLs ("//user:pass@host") and e-mail addresses.
std::string redact_tokens_and_addresses(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with("eyJ") && (i == 0 || !token_char(text[i - 1]))) {
      std::size_t end = i;
      while (end < text.size() && (token_char(text[end]))) ++end;
      if (end - i >= 20) {
        out.append(kRedacted);
        i = end;
        continue;
      }
    }
    if (text[i] == '@' && i > 0) {
      // The word before "@" is a mailbox or URL user information; drop it.
      std::size_t start = out.size();
      while (start > 0 && (token_char(out[start - 1]) || out[start - 1] == ':')) --start;
      const bool after_scheme = start >= 2 && out.compare(start - 2, 2, "//") == 0;
      std::size_t end = i + 1;
      while (end < text.size() && token_char(text[end])) ++end;
      const std::string_view domain = text.substr(i + 1, end - i - 1);
      if (start < out.size() && (after_scheme || mail_domain(domain))) {
        out.resize(start);
        if (after_scheme) {
          out.append(kRedacted).push_back('@');
          ++i;
        } else {
          out.append("[email]");
          i = end;
        }
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

PersonalData PersonalData::of_this_user() {
  PersonalData personal;
  if (const char* home = std::getenv("HOME")) personal.home = home;
  while (personal.home.size() > 1 && personal.home.ends_with('/')) personal.home.pop_back();
  for (const char* name : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      personal.user_name = value;
      break;
    }
  }
  return personal;
}

std::string scrub_personal_data(std::string_view text, const PersonalData& personal) {
  std::string scrubbed(text.substr(0, std::min(text.size(), kMaxReportText)));
  // "/" alone is no home folder worth hiding.
  if (personal.home.size() > 1) scrubbed = replace_word(scrubbed, personal.home, "~");
  // Addresses first: the user name inside one would otherwise hide it from the address rule.
  scrubbed = redact_tokens_and_addresses(redact_secrets(scrubbed));
  // A one-letter name would blank out ordinary words.
  if (personal.user_name.size() > 1)
    scrubbed = replace_word(scrubbed, personal.user_name, "[user]");
  return scrubbed;
}

}  // namespace fernwick::telemetry::crash
