#pragma once

#include <chrono>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "paste/paste_service.h"

namespace fernwick::paste {

/// Publishes `content` with one request on the shared HTTP client and answers the URL under
/// which the service shows it. Never retried; every failure is a PasteError with its text.
boost::asio::awaitable<std::string> upload_log(PasteSettings settings, std::string content,
                                               std::chrono::milliseconds timeout);

}  // namespace fernwick::paste
