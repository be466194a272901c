#include "awaited_temporaries.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <tuple>

#include "cpp_tokens.h"

namespace fernwick::tools {
namespace {

using Index = std::ptrdiff_t;

enum class Brace { Initializer, LambdaBody, Block };

class Scanner {
 public:
  Scanner(std::string_view source, const std::set<std::string, std::less<>>& coroutine_aliases)
      : tokens_(tokenize_cpp(source)), aliases_(coroutine_aliases) {
    match_brackets();
  }

  std::vector<AwaitedTemporary> run() {
    for (Index i = 0; i < size(); ++i) {
      if (is(i, "co_await")) check_full_expression(i);
      if (is(i, "awaitable") || aliases_.contains(text(i))) check_default_arguments(i);
    }
    std::sort(found_.begin(), found_.end(), [](const auto& a, const auto& b) {
      return std::tie(a.line, a.reason) < std::tie(b.line, b.reason);
    });
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    return std::move(found_);
  }

 private:
  Index size() const { return static_cast<Index>(tokens_.size()); }

  std::string_view text(Index i) const {
    return i >= 0 && i < size() ? std::string_view(tokens_[i].text) : std::string_view();
  }

  bool is(Index i, std::string_view s) const {
    return i >= 0 && i < size() && tokens_[i].kind != Token::Kind::Literal && tokens_[i].text == s;
  }

  bool is_word(Index i) const {
    return i >= 0 && i < size() && tokens_[i].kind == Token::Kind::Word;
  }

  int line(Index i) const { return tokens_[i].line; }

  void match_brackets() {
    match_.assign(tokens_.size(), -1);
    std::vector<Index> open;
    for (Index i = 0; i < size(); ++i) {
      if (is(i, "(") || is(i, "[") || is(i, "{")) {
        open.push_back(i);
      } else if (is(i, ")") || is(i, "]") || is(i, "}")) {
        if (open.empty()) continue;
        match_[open.back()] = i;
        match_[i] = open.back();
        open.pop_back();
      }
    }
  }

  // --- what a "{" opens -------------------------------------------------------------------

  // `-> Type {`: the body of a lambda (or function) with a trailing return type.
  bool follows_trailing_return_type(Index brace) const {
    int angles = 0;
    for (Index p = brace - 1; p >= 0; --p) {
      if (is(p, ">")) {
        ++angles;
      } else if (is(p, "<")) {
        if (angles == 0) return false;
        --angles;
      } else if (angles > 0) {
        if (is(p, ";") || is(p, "{") || is(p, "}")) return false;
        if (is(p, ")") && match_[p] >= 0) p = match_[p];
      } else if (is(p, "->")) {
        return true;
      } else if (is(p, ")") && match_[p] > 0 && is(match_[p] - 1, "decltype")) {
        p = match_[p] - 1;
      } else if (!(is_word(p) || is(p, "::") || is(p, "*") || is(p, "&") || is(p, "&&"))) {
        return false;
      }
    }
    return false;
  }

  // `(` of a lambda's parameter list: after its captures `[...]`, or `[...]<template params>`.
  bool opens_lambda_parameters(Index paren) const {
    Index p = paren - 1;
    if (is(p, ">")) {
      int angles = 0;
      for (; p >= 0; --p) {
        if (is(p, ">")) ++angles;
        if (is(p, "<") && --angles == 0) break;
      }
      --p;
    }
    return is(p, "]");
  }

  // `[` that introduces a lambda rather than a subscript (after an operand) or an attribute.
  bool opens_lambda(Index bracket) const {
    const Index p = bracket - 1;
    if (is(bracket + 1, "[") || is(p, "[")) return false;
    if (p < 0) return true;
    if (tokens_[p].kind == Token::Kind::Literal || tokens_[p].kind == Token::Kind::Number) {
      return false;
    }
    if (is(p, ")") || is(p, "]")) return false;
    if (is_word(p)) return is(p, "return") || is(p, "co_return") || is(p, "co_await");
    return !is(p, "}");
  }

  // A closure that holds copies has a destructor that matters: anything but `&`, `&name` and
  // `this` in its captures.
  bool captures_by_value(Index bracket) const {
    const Index close = match_[bracket];
    if (close < 0) return false;
    for (Index p = bracket + 1; p < close; ++p) {
      if (is(p, ",") || is(p, "this")) continue;
      if (is(p, "&")) {
        if (is_word(p + 1)) ++p;
        // `&name = expression`: a reference too, whatever it is bound to.
        if (is(p + 1, "=")) {
          while (p + 1 < close && !is(p + 1, ",")) {
            ++p;
            if (match_[p] > p) p = match_[p];
          }
        }
        continue;
      }
      return true;
    }
    return false;
  }

  // A number without a user-defined suffix: `16`, `1'000`, `0x1Fu`, `2.5f`, but not `10ms`.
  static bool plain_number(std::string_view number) {
    std::string text;
    for (const char c : number) {
      if (c != '\'') text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t at = 0;
    const auto skip = [&](std::string_view digits) {
      while (at < text.size() && digits.find(text[at]) != std::string_view::npos) ++at;
    };
    const auto skip_exponent = [&](char mark) {
      if (at < text.size() && text[at] == mark) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        skip("0123456789");
      }
    };
    if (text.starts_with("0x")) {
      at = 2;
      skip("0123456789abcdef.");
      skip_exponent('p');
    } else if (text.starts_with("0b")) {
      at = 2;
      skip("01");
    } else {
      skip("0123456789.");
      skip_exponent('e');
    }
    static constexpr std::array kSuffixes{"",   "u",  "l", "ul",  "lu",  "ll",  "ull",  "llu", "z",
                                          "uz", "zu", "f", "f16", "f32", "f64", "f128", "bf16"};
    return std::ranges::find(kSuffixes, std::string_view(text).substr(at)) != kSuffixes.end();
  }

  // A token a conditional's branch may hold and still yield a scalar, whatever the names around
  // it stand for: a literal (no user-defined suffix: `"x"s` reads as a literal and a word),
  // `nullptr`, `true`, `false`, and the operators and parentheses of arithmetic on them.
  bool plain_operand_token(Index p) const {
    switch (tokens_[p].kind) {
      case Token::Kind::Literal: return true;
      case Token::Kind::Number: return plain_number(text(p));
      case Token::Kind::Word: return is(p, "nullptr") || is(p, "true") || is(p, "false");
      case Token::Kind::Punctuation: break;
    }
    static constexpr std::array kArithmetic{
        "+", "-",  "*",  "/",  "%",  "~",  "!",  "&", "|", "^", "<",
        ">", "<=", ">=", "==", "!=", "&&", "||", "(", ")", "?", ":"};
    return std::ranges::find(kArithmetic, text(p)) != kArithmetic.end();
  }

  // The conditional at `question` may make a temporary that g++ 12 destroys twice when the
  // full-expression also awaits. Its result is a new object (a temporary) whenever a branch is
  // not an lvalue of the other's type: `ok ? member_ptr : nullptr`, `ok ? derived : base`,
  // `ok ? name : "x"`, `ok ? "x"s : "y"s`. Tokens tell no types, so only branches of plain
  // literals (`v4 ? 4 : 16`) are known to yield a scalar; any other conditional is reported, and
  // so is one whose condition awaits or calls. The operands reach as far as the conditional's
  // own nesting level.
  bool conditional_may_hold_temporaries(Index question, Index start, Index end) const {
    Index first = question;
    while (first - 1 >= start && !is(first - 1, ",") && !is(first - 1, "(") &&
           !is(first - 1, "[") && !is(first - 1, "{")) {
      --first;
      if ((is(first, ")") || is(first, "]") || is(first, "}")) && match_[first] >= start) {
        first = match_[first];
      }
    }
    Index last = question;
    while (last + 1 < end && !is(last + 1, ",") && !is(last + 1, ")") && !is(last + 1, "]") &&
           !is(last + 1, "}")) {
      ++last;
      if ((is(last, "(") || is(last, "[") || is(last, "{")) && match_[last] > last) {
        last = match_[last];
      }
    }
    for (Index p = first; p < question; ++p) {
      if (is(p, "co_await") || is(p, "{")) return true;
      if (is(p, "(") && (is_word(p - 1) || is(p - 1, ">"))) return true;
    }
    for (Index p = question + 1; p <= last; ++p) {
      if (!plain_operand_token(p)) return true;
    }
    return false;
  }

  static bool control_keyword(std::string_view word) {
    return word == "if" || word == "while" || word == "for" || word == "switch" || word == "catch";
  }

  // The `(` of an if/while/for/switch/catch head (also `if constexpr (`).
  bool opens_condition(Index paren) const {
    if (control_keyword(text(paren - 1)) && is_word(paren - 1)) return true;
    return is(paren - 1, "constexpr") && is(paren - 2, "if");
  }

  Brace classify(Index brace) const {
    const Index p = brace - 1;
    if (p < 0) return Brace::Block;
    if (is(p, ")")) {
      const Index open = match_[p];
      if (open > 0 && is(open - 1, "decltype")) return Brace::Initializer;
      if (open >= 0 && opens_lambda_parameters(open)) return Brace::LambdaBody;
      if (open > 0 && is(open - 1, "noexcept") && is(open - 2, ")")) return classify(open - 1);
      return Brace::Block;
    }
    if (is(p, "]")) return Brace::LambdaBody;
    if (is(p, "mutable") || is(p, "noexcept") || is(p, "constexpr") || is(p, "consteval")) {
      return is(p - 1, ")") || is(p - 1, "]") ? classify(p) : Brace::Block;
    }
    if (follows_trailing_return_type(brace)) return Brace::LambdaBody;
    if (is(p, "{")) return classify(p) == Brace::Initializer ? Brace::Initializer : Brace::Block;
    if (is(p, ";") || is(p, "}") || is(p, ":") || is(p, "else") || is(p, "do") || is(p, "try") ||
        is(p, "const") || is(p, "override") || is(p, "final") || is(p, "namespace") ||
        tokens_[p].kind == Token::Kind::Literal) {
      return Brace::Block;
    }
    if (is_word(p) && (is(p - 1, "struct") || is(p - 1, "class") || is(p - 1, "union") ||
                       is(p - 1, "enum") || is(p - 1, "namespace"))) {
      return Brace::Block;
    }
    return Brace::Initializer;
  }

  // --- the full-expression around a co_await ---------------------------------------------

  // First token of the full-expression that holds the co_await at `await`.
  Index expression_start(Index await) const {
    Index p = await - 1;
    while (p >= 0) {
      if (is(p, ";") || is(p, "else") || is(p, "do")) break;
      if (is(p, ")") || is(p, "]")) {
        const Index open = match_[p];
        if (open < 0 || (is(p, ")") && opens_condition(open))) break;
        p = open - 1;
      } else if (is(p, "}")) {
        const Index open = match_[p];
        if (open < 0 || classify(open) == Brace::Block) break;
        p = open - 1;
      } else if (is(p, "(")) {
        if (opens_condition(p)) break;
        --p;
      } else if (is(p, "{")) {
        if (classify(p) != Brace::Initializer) break;
        --p;
      } else {
        --p;
      }
    }
    return p + 1;
  }

  // One past the last token: the `;`, or the bracket that closes one the expression is in.
  Index expression_end(Index start) const {
    int depth = 0;
    for (Index p = start; p < size(); ++p) {
      if (is(p, "(") || is(p, "[") || is(p, "{")) {
        ++depth;
      } else if (is(p, ")") || is(p, "]") || is(p, "}")) {
        if (--depth < 0) return p;
      } else if (depth == 0 && is(p, ";")) {
        return p;
      }
    }
    return size();
  }

  void check_full_expression(Index await) {
    const Index start = expression_start(await);
    if (checked_starts_.contains(start)) return;
    checked_starts_.insert(start);
    const Index end = expression_end(start);
    const int await_line = line(await);
    std::vector<Index> open_initializers;  // closing braces of the initializers we are in
    for (Index p = start; p < end; ++p) {
      while (!open_initializers.empty() && p > open_initializers.back()) {
        open_initializers.pop_back();
      }
      if (is(p, "{")) {
        if (classify(p) != Brace::Initializer) {
          if (match_[p] > p) p = match_[p];  // a lambda's body is a function of its own
          continue;
        }
        if (open_initializers.empty()) {
          report(line(p), "braced temporary in a full-expression that awaits (co_await on line " +
                              std::to_string(await_line) + ")");
        }
        open_initializers.push_back(match_[p] > p ? match_[p] : end);
      } else if (is(p, "co_await") && !open_initializers.empty()) {
        report(line(p), "co_await inside a braced initializer");
      } else if (is(p, "[") && opens_lambda(p) && captures_by_value(p)) {
        report(line(p),
               "lambda capturing by value in a full-expression that awaits (co_await on line " +
                   std::to_string(await_line) + ")");
      } else if (is(p, "?") && conditional_may_hold_temporaries(p, start, end)) {
        report(line(p),
               "conditional expression in a full-expression that awaits (co_await on line " +
                   std::to_string(await_line) + ")");
      }
    }
  }

  // --- braced default arguments of coroutines ---------------------------------------------

  // At `awaitable` (or an alias of it): if this is the return type of a function declaration,
  // reports each of its default arguments that holds a braced initializer. Such an argument is
  // made anew in the full-expression of every call that awaits the coroutine without it.
  void check_default_arguments(Index type) {
    Index p = type + 1;
    if (is(p, "<")) {
      int angles = 0;
      for (; p < size(); ++p) {
        if (is(p, "(") && match_[p] > p) p = match_[p];
        if (is(p, "<")) ++angles;
        if (is(p, ">") && --angles == 0) break;
        if (is(p, ";") || is(p, "{")) return;
      }
      ++p;
    } else if (!is_word(type)) {
      return;
    }
    // The declared name, possibly qualified: `Class::name`.
    if (!is_word(p)) return;
    while (is_word(p) && is(p + 1, "::") && is_word(p + 2)) p += 2;
    ++p;
    if (!is(p, "(") || match_[p] < 0) return;
    const Index close = match_[p];
    for (Index q = p + 1; q < close; ++q) {
      if ((is(q, "(") || is(q, "[")) && match_[q] > q) {
        q = match_[q];
        continue;
      }
      if (!is(q, "=")) continue;
      for (Index r = q + 1; r < close && !is(r, ","); ++r) {
        if (is(r, "<")) {  // template arguments may hold commas
          int angles = 0;
          for (; r < close; ++r) {
            if (is(r, "<")) ++angles;
            if (is(r, ">") && --angles == 0) break;
          }
          continue;
        }
        if (!(is(r, "(") || is(r, "[") || is(r, "{")) || match_[r] < r) continue;
        if (is(r, "{") && classify(r) == Brace::Initializer) {
          report(line(r),
                 "braced default argument of a coroutine: every call that leaves it out "
                 "makes a braced temporary in the awaiting full-expression");
        }
        r = match_[r];
      }
    }
  }

  void report(int at, std::string reason) { found_.push_back({at, std::move(reason)}); }

  std::vector<Token> tokens_;
  const std::set<std::string, std::less<>>& aliases_;
  std::vector<Index> match_;
  std::set<Index> checked_starts_;
  std::vector<AwaitedTemporary> found_;
};

}  // namespace

std::set<std::string, std::less<>> coroutine_type_aliases(std::string_view source) {
  const auto tokens = tokenize_cpp(source);
  std::set<std::string, std::less<>> names;
  for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
    if (tokens[i].text != "using" || tokens[i + 1].kind != Token::Kind::Word ||
        tokens[i + 2].text != "=") {
      continue;
    }
    // `using Name = [boost::]asio::awaitable<...>;`
    std::size_t j = i + 3;
    while (j + 1 < tokens.size() && tokens[j].kind == Token::Kind::Word &&
           tokens[j + 1].text == "::") {
      j += 2;
    }
    if (j + 1 < tokens.size() && tokens[j].text == "awaitable" && tokens[j + 1].text == "<") {
      names.insert(tokens[i + 1].text);
    }
  }
  return names;
}

std::vector<AwaitedTemporary> find_awaited_temporaries(
    std::string_view source, const std::set<std::string, std::less<>>& coroutine_aliases) {
  return Scanner(source, coroutine_aliases).run();
}

}  // namespace fernwick::tools
