#pragma once

#include <string>
#include <string_view>

namespace fernwick::accounts::callback {

inline constexpr std::string_view kHtmlUtf8 = "text/html; charset=utf-8";

inline constexpr std::string_view kSignedInMessage =
    "Вход выполнен. Можно вернуться в лаунчер и закрыть эту вкладку.";
/// A callback without the state of the sign-in that waits: the sign-in goes on waiting.
inline constexpr std::string_view kMismatchMessage =
    "Ответ не совпал с запросом лаунчера. Начните вход заново.";
inline constexpr std::string_view kNotWaitingMessage =
    "Лаунчер не ждёт входа прямо сейчас. Начните вход из лаунчера заново.";
inline constexpr std::string_view kCancelledMessage = "Вход отменён — аккаунт не добавлен.";
inline constexpr std::string_view kFailedMessage = "Не удалось завершить вход. Попробуйте ещё раз.";

/// The one-line HTML page the browser is shown after a sign-in callback, holding `message`
/// unchanged (the messages are fixed texts).
std::string sign_in_result_page(std::string_view message);

}  // namespace fernwick::accounts::callback
