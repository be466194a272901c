/*
 * Writes the head of an HTTP answer straight into a string, behind whatever that string already
 * holds.
 */
#include "shell/response_head.h"

#include <boost/beast/http/status.hpp>

namespace fernwick::shell {

namespace http = boost::beast::http;

void append_response_head(std::string& out, const http::response<http::string_body>& response) {
  const unsigned version = response.version();
  const unsigned code = response.result_int();
  // Version 11 gives 1.1 and code 404 the digits 4, 0 and 4; a code needs exactly three digits.
  // The array has no closing zero, so sizeof is just the 13 characters to send.
  const char status_line[] = {'H', 'T', 'T', 'P', '/',
                              static_cast<char>('0' + version / 10), '.',
                              static_cast<char>('0' + version % 10), ' ',
                              static_cast<char>('0' + code / 100),
                              static_cast<char>('0' + code / 10 % 10),
                              static_cast<char>('0' + code % 10), ' '};
  out.append(status_line, sizeof status_line);
  out.append(response.reason());
  out.append("\r\n");
  for (const auto& field : response) {
    out.append(field.name_string());
    out.append(": ");
    out.append(field.value());
    out.append("\r\n");
  }
  out.append("\r\n");
}

}  // namespace fernwick::shell
