/*
 * Builds the self-contained page shown in the browser after a sign-in, with its styling inline.
 */
#include "accounts/callback/result_page.h"

#include <fmt/format.h>

namespace fernwick::accounts::callback {

std::string sign_in_result_page(std::string_view message) {
  // The text is a fmt format string, so a literal brace added to it must be doubled.
  return fmt::format(
      "<!doctype html><html lang=\"ru\"><head><meta "
      "charset=\"utf-8\"><title>Fernwick</title></head>"
      "<body "
      "style=\"font-family:sans-serif;background:#1b1c1e;color:#fff;display:flex;align-items:"
      "center;"
      "justify-content:center;height:100vh;margin:0\"><p>{}</p></body></html>",
      message);
}

}  // namespace fernwick::accounts::callback
