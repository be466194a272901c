#pragma once

#include <string>
#include <string_view>

namespace fernwick::accounts::callback {

inline constexpr std::string_view kHtmlUtf8 = "text/html; charset=utf-8";

inline constexpr std::string_view kSignedInMessage =
    "Вход выполнен. Можно вернуться в лаунчер и закрыть эту вкладку.";

/// The one-line HTML page the browser is shown after a sign-in callback, holding `message`
/// unchanged (the messages are fixed texts).
std::string sign_in_result_page(std::string_view message);

}  // namespace fernwick::accounts::callback
