#include "game/launch/argument_text.h"

#include <algorithm>

namespace fernwick::game::launch {
namespace {

enum class SplitState {
  kBetween,
  kEscapeBeforeWord,
  kInWord,
  kEscapeInWord,
  kSingleQuoted,
  kDoubleQuoted,
  kEscapeInDoubleQuotes,
  kComment,
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::expected<std::vector<std::string>, std::string> split_arguments(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  auto close_word = [&] { words.push_back(std::exchange(word, {})); };
  SplitState state = SplitState::kBetween;
  for (const char c : text) {
    switch (state) {
      case SplitState::kBetween:
        if (is_blank(c)) break;
        if (c == '\'') {
          state = SplitState::kSingleQuoted;
        } else if (c == '"') {
          state = SplitState::kDoubleQuoted;
        } else if (c == '\\') {
          state = SplitState::kEscapeBeforeWord;
        } else if (c == '#') {
          state = SplitState::kComment;
        } else {
          word += c;
          state = SplitState::kInWord;
        }
        break;
      case SplitState::kEscapeBeforeWord:
        if (c == '\n') {
          state = SplitState::kBetween;
        } else {
          word += c;
          state = SplitState::kInWord;
        }
        break;
      case SplitState::kInWord:
        if (is_blank(c)) {
          close_word();
          state = SplitState::kBetween;
        } else if (c == '\'') {
          state = SplitState::kSingleQuoted;
        } else if (c == '"') {
          state = SplitState::kDoubleQuoted;
        } else if (c == '\\') {
          state = SplitState::kEscapeInWord;
        } else {
          word += c;
        }
        break;
      case SplitState::kEscapeInWord:
        if (c != '\n') word += c;
        state = SplitState::kInWord;
        break;
      case SplitState::kSingleQuoted:
        if (c == '\'') {
          state = SplitState::kInWord;
        } else {
          word += c;
        }
        break;
      case SplitState::kDoubleQuoted:
        if (c == '"') {
          state = SplitState::kInWord;
        } else if (c == '\\') {
          state = SplitState::kEscapeInDoubleQuotes;
        } else {
          word += c;
        }
        break;
      case SplitState::kEscapeInDoubleQuotes:
        if (c != '\n') {
          if (c != '$' && c != '`' && c != '"' && c != '\\') word += '\\';
          word += c;
        }
        state = SplitState::kDoubleQuoted;
        break;
      case SplitState::kComment:
        if (c == '\n') state = SplitState::kBetween;
        break;
    }
  }
  switch (state) {
    case SplitState::kBetween:
    case SplitState::kComment: break;
    case SplitState::kEscapeBeforeWord:
    case SplitState::kEscapeInWord:
      word += '\\';
      close_word();
      break;
    case SplitState::kInWord: close_word(); break;
    case SplitState::kSingleQuoted:
    case SplitState::kDoubleQuoted:
    case SplitState::kEscapeInDoubleQuotes: return std::unexpected(std::string("unclosed quote"));
  }
  return words;
}

bool is_option(std::string_view text) { return text.size() >= 2 && text.starts_with("--"); }

bool remove_argument(std::vector<std::string>& list, std::string_view argument) {
  auto found = std::find(list.begin(), list.end(), argument);
  if (found == list.end()) return false;
  if (!is_option(argument)) return true;
  found = list.erase(found);
  if (found != list.end() && !is_option(*found)) list.erase(found);
  return true;
}

std::expected<std::pair<std::string_view, std::string_view>, std::string> split_leading_digits(
    std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return std::unexpected(std::string("no leading digits"));
  return std::pair{text.substr(0, digits), text.substr(digits)};
}

}  // namespace fernwick::game::launch
