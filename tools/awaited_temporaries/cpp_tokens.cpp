/*
 * Turns C++ source into a flat list of tokens in one forward pass. step() looks at the next
 * character or two and hands over to one reader, which moves at_ past what it consumes and, if
 * that is a token, pushes the text from its start up to at_. Every move goes through advance(),
 * which keeps the line count in step with the position. Malformed input raises no error; an
 * unclosed comment, for instance, runs to the end of the source.
 */
#include "cpp_tokens.h"

#include <array>
#include <cctype>

namespace fernwick::tools {
namespace {

// The cast is needed because the character functions are undefined for negative values, which
// bytes outside ASCII have where char is signed.
bool word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool literal_prefix(std::string_view word) {
  return word == "u8" || word == "u" || word == "U" || word == "L" || word == "R" ||
         word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}

// Punctuation of two or three characters that must not be read as two tokens: "->" and "::"
// steer the check; "==" and friends keep a lone "=" meaning assignment or initialisation.
// ">>" and "<<" stay split so that closing template lists count one ">" each.
constexpr std::array kLongPunctuation{"<=>", "->", "::", "==", "!=", "<=", ">=", "&&", "||", "++",
                                      "--",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "..."};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view source) : source_(source) {}

  // Moves the tokens out, so a Tokenizer is good for one run.
  std::vector<Token> run() {
    while (at_ < source_.size()) step();
    return std::move(tokens_);
  }

 private:
  // Gives '\0' past the end, so callers can look ahead without a bounds check of their own.
  char peek(std::size_t ahead = 0) const {
    return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0';
  }

  // Stops at the end of the source, so skipping two characters is fine even when fewer are left.
  void advance(std::size_t count = 1) {
    for (std::size_t i = 0; i < count && at_ < source_.size(); ++i, ++at_) {
      if (source_[at_] == '\n') {
        ++line_;
        line_start_ = true;
      }
    }
  }

  // White space returns before line_start_ is cleared, so an indented # still opens a directive.
  // The number test comes before punctuation so that .5 is one number and not a dot and a 5.
  void step() {
    const char c = peek();
    if (c == '\n' || std::isspace(static_cast<unsigned char>(c))) return advance();
    if (c == '#' && line_start_) return skip_directive();
    line_start_ = false;
    if (c == '/' && peek(1) == '/') return skip_until_line_end();
    if (c == '/' && peek(1) == '*') return skip_block_comment();
    if (c == '"' || c == '\'') return quoted(at_, c);
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
      return number();
    }
    if (word_start(c)) return word();
    punctuation();
  }

  // Leaves the final newline to step(). A block comment is skipped whole even if it spans lines,
  // and what follows it on its last line still belongs to the directive.
  void skip_directive() {
    while (at_ < source_.size() && peek() != '\n') {
      if (peek() == '\\' && peek(1) == '\n')
        advance();
      else if (peek() == '/' && peek(1) == '*')
        skip_block_comment();
      else if (peek() == '/' && peek(1) == '/')
        skip_until_line_end();
      else
        advance();
    }
  }

  void skip_until_line_end() {
    while (at_ < source_.size() && peek() != '\n') advance();
  }

  void skip_block_comment() {
    advance(2);
    while (at_ < source_.size() && !(peek() == '*' && peek(1) == '/')) advance();
    advance(2);
  }

  // begin may lie before the quote, at an encoding prefix, which then becomes part of the token. A
  // backslash takes the next character with it, so \" does not end the literal.
  void quoted(std::size_t begin, char quote) {
    // Taken before reading, since an escaped newline moves line_ on.
    const int line = line_;
    advance();
    while (at_ < source_.size() && peek() != quote && peek() != '\n') {
      if (peek() == '\\') advance();
      advance();
    }
    advance();
    push(Token::Kind::Literal, begin, line);
  }

  void raw_string(std::size_t begin) {
    const int line = line_;
    advance();  // the opening quote
    std::string delimiter;
    while (at_ < source_.size() && peek() != '(') {
      delimiter += peek();
      advance();
    }
    // For R"x(a)x" the delimiter is x and the text to find is )x", so quotes and backslashes
    // inside mean nothing. Without a closing match the rest of the source becomes the literal.
    const std::string closing = ")" + delimiter + "\"";
    const auto end = source_.find(closing, at_);
    advance(end == std::string_view::npos ? source_.size() - at_ : end - at_ + closing.size());
    push(Token::Kind::Literal, begin, line);
  }

  void number() {
    const std::size_t begin = at_;
    while (at_ < source_.size()) {
      const char c = peek();
      const char before = source_[at_ - (at_ > begin ? 1 : 0)];
      // Keeps 2e-3 in one token. The sign in 0xE+1 is taken in too, as the language's own
      // preprocessing numbers do.
      const bool exponent_sign = (c == '+' || c == '-') && at_ > begin &&
                                 (before == 'e' || before == 'E' || before == 'p' || before == 'P');
      // A quote between digits is a digit separator (1'000), not a character literal.
      const bool separator = c == '\'' && word_char(peek(1));
      if (!word_char(c) && c != '.' && !exponent_sign && !separator) break;
      advance();
    }
    push(Token::Kind::Number, begin, line_);
  }

  void word() {
    const std::size_t begin = at_;
    while (at_ < source_.size() && word_char(peek())) advance();
    const std::string_view text = source_.substr(begin, at_ - begin);
    // A prefix counts only when the quote follows at once; otherwise u8 or R is an ordinary word.
    if ((peek() == '"' || peek() == '\'') && literal_prefix(text)) {
      if (text.back() == 'R' && peek() == '"') return raw_string(begin);
      return quoted(begin, peek());
    }
    push(Token::Kind::Word, begin, line_);
  }

  void punctuation() {
    const std::size_t begin = at_;
    // The first match wins, so "<=>" has to stand before "<=" in the table.
    for (std::string_view candidate : kLongPunctuation) {
      if (source_.substr(at_, candidate.size()) == candidate) {
        advance(candidate.size());
        return push(Token::Kind::Punctuation, begin, line_);
      }
    }
    advance();
    push(Token::Kind::Punctuation, begin, line_);
  }

  // Copies the text, so tokens stay valid after the source is gone.
  void push(Token::Kind kind, std::size_t begin, int line) {
    tokens_.push_back(Token{kind, std::string(source_.substr(begin, at_ - begin)), line});
  }

  std::string_view source_;
  std::size_t at_ = 0;
  int line_ = 1;
  // True at the start too, so that a # on the first line opens a directive.
  bool line_start_ = true;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize_cpp(std::string_view source) { return Tokenizer(source).run(); }

}  // namespace fernwick::tools
