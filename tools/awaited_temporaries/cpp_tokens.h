#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernwick::tools {

// One token of C++ source as far as the awaited-temporaries check needs it: comments and
// preprocessor lines are dropped, literals are kept whole so that their contents never count
// as brackets or keywords.
struct Token {
  enum class Kind { Word, Number, Literal, Punctuation };
  Kind kind;
  std::string text;
  int line;
};

std::vector<Token> tokenize_cpp(std::string_view source);

}  // namespace fernwick::tools
