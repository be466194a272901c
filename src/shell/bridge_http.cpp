// The answers of the bridge's plain HTTP requests: /auth, POST /ipc/<name> and page files.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "shell/asset_request.h"
#include "shell/bridge_state.h"
#include "shell/context/access_list.h"
#include "shell/json_text.h"
#include "shell/page_request.h"
#include "shell/page_security.h"
#include "shell/session_lost_page.h"
#include "util/text/query.h"

namespace fernwick::shell {
namespace {

constexpr std::string_view kCallPrefix = "/ipc/";

using AnswerChannel =
    asio::experimental::concurrent_channel<void(boost::system::error_code, command::Answer)>;

std::optional<std::string_view> header(const Request& request, http::field field) {
  const auto it = request.find(field);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value());
}

// A browser opening a page gets a page that says how to get a new link; every other request
// (a call, the event socket, a script's fetch) gets the JSON answer it can read.
Response unauthorized(const Request& request) {
  const std::string_view target = request.target();
  if (!is_page_navigation(request.method_string(), target.substr(0, target.find('?')))) {
    return json_response(request, http::status::unauthorized, json_quote("Unauthorized"));
  }
  Response response{http::status::unauthorized, request.version()};
  response.set(http::field::content_type, "text/html; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.set("Content-Security-Policy", kSessionLostPolicy);
  response.keep_alive(request.keep_alive());
  response.body() = session_lost_page();
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

Response answer_to_response(const Request& request, command::Answer answer) {
  using Kind = command::Answer::Kind;
  switch (answer.kind) {
    case Kind::kJson: return json_response(request, http::status::ok, std::move(answer.body));
    case Kind::kError:
      return json_response(request, http::status::unprocessable_entity, json_quote(answer.body));
    case Kind::kBytes: {
      Response response{http::status::ok, request.version()};
      response.set(http::field::content_type, "application/octet-stream");
      response.keep_alive(request.keep_alive());
      response.body() = std::move(answer.body);
      response.prepare_payload();
      return response;
    }
  }
  return json_response(request, http::status::internal_server_error, "null");
}

command::Payload payload_of(Request& request) {
  const auto type = header(request, http::field::content_type).value_or("");
  if (type.starts_with("application/octet-stream")) {
    return command::Payload::bytes(std::move(request.body()));
  }
  if (request.body().empty()) return command::Payload::json("null");
  return command::Payload::json(std::move(request.body()));
}

// The window whose page made the request: the page in its Referer when it is one of this
// server's own pages that a window of its own shows.
std::string calling_window(const BridgeState& state, const Request& request) {
  const auto referer = header(request, http::field::referer);
  const std::string& origin = state.gate->origin();
  if (referer && referer->starts_with(origin) && referer->substr(origin.size()).starts_with('/')) {
    std::string_view page = referer->substr(origin.size());
    page = page.substr(0, page.find_first_of("?#"));
    for (const auto& [path, label] : state.options.page_windows) {
      if (page == path) return label;
    }
  }
  return state.options.window_label;
}

std::optional<std::string> refusal(const BridgeState& state, const command::Call& call) {
  if (state.options.access == nullptr) {
    if (!call.name.starts_with("plugin:")) return std::nullopt;
    return fmt::format("Command {} not allowed by ACL", call.name);
  }
  // Every call reaches the launcher from its own page; the bridge serves no other.
  return state.options.access->refusal(call.name, {call.window, call.window, true});
}

// Where a call's answer goes: kept here when the command answers at once, as most do, or sent
// on a channel that is made only when the connection has to wait for it.
struct AnswerSlot {
  std::mutex mutex;
  std::optional<command::Answer> answer;
  std::shared_ptr<AnswerChannel> channel;
};

// The response now, or the call's answer to take or wait for.
struct Answering {
  std::optional<Response> response;
  std::shared_ptr<AnswerSlot> answer;
};

// Hands the call to the handler, which answers into the slot at once or later from any thread.
Answering start_call(BridgeState& state, Request& request, std::string_view encoded_name) {
  if (request.method() != http::verb::post) {
    return {json_response(request, http::status::method_not_allowed,
                          json_quote("Calls are POST requests"))};
  }
  command::Call call;
  call.name = percent_decode_lossy(encoded_name);
  call.payload = payload_of(request);
  call.window = calling_window(state, request);
  if (auto refused = refusal(state, call)) {
    return {json_response(request, http::status::unprocessable_entity, json_quote(*refused))};
  }
  auto slot = std::make_shared<AnswerSlot>();
  command::Resolver resolver([slot](command::Answer answer) {
    const std::lock_guard lock(slot->mutex);
    if (slot->channel) {
      slot->channel->try_send(boost::system::error_code{}, std::move(answer));
    } else {
      slot->answer = std::move(answer);
    }
  });
  if (!state.options.handler(call, resolver)) {
    return {json_response(request, http::status::not_found,
                          json_quote(fmt::format("Command {} not found", call.name)))};
  }
  return {std::nullopt, std::move(slot)};
}

// Where a new browser session goes: a page of this server ("/console.html?..."), never another
// origin ("//host", "/\\host") and never a text that could end the header line.
std::string landing_page(const util::text::QueryField* page) {
  if (page == nullptr || !page->value.starts_with('/') || page->value.starts_with("//")) return "/";
  for (const char c : page->value) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "/";
  }
  return page->value;
}

Response answer_auth(BridgeState& state, const Request& request, std::string_view query) {
  const auto fields = util::text::decode_query(query, util::text::PlusSign::kItself);
  const auto* token = util::text::first_field(fields, "token");
  const auto session = token ? state.gate->open_session(token->value) : std::nullopt;
  if (!session) return unauthorized(request);
  Response response{http::status::see_other, request.version()};
  response.set(http::field::location, landing_page(util::text::first_field(fields, "page")));
  response.set(http::field::set_cookie, BridgeGate::session_cookie(*session));
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(request.keep_alive());
  response.prepare_payload();
  return response;
}

// A file's content; a HEAD request gets the head alone.
Response file_response(const Request& request, const std::string& content_type, std::string body) {
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, content_type);
  response.set(http::field::cache_control, "no-cache");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

Response answer_asset(BridgeState& state, const Request& request, std::string_view query) {
  const auto folders = state.options.asset_folders ? state.options.asset_folders()
                                                   : std::vector<std::filesystem::path>{};
  auto asset = request.method() == http::verb::get ? read_asset(query, folders) : std::nullopt;
  if (!asset) return json_response(request, http::status::not_found, json_quote("Not found"));
  return file_response(request, asset->content_type, std::move(asset->body));
}

Response answer_page(BridgeState& state, const Request& request, std::string_view path) {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return json_response(request, http::status::method_not_allowed, json_quote("Not allowed"));
  }
  auto page = resolve_page_request(*state.options.pages, path);
  if (!page) {
    log::logger("shell::bridge").error("bridge: no page file for {}", path);
    return json_response(request, http::status::not_found, json_quote("Not found"));
  }
  const std::string policy =
      page->content_type == "text/html" ? content_security_policy(page->body) : "";
  Response response = file_response(request, page->content_type, std::move(page->body));
  if (!policy.empty()) response.set("Content-Security-Policy", policy);
  return response;
}

}  // namespace

RequestCredentials credentials_of(const Request& request) {
  return {header(request, http::field::host), header(request, http::field::origin),
          header(request, http::field::authorization), header(request, http::field::cookie)};
}

Response json_response(const Request& request, http::status status, std::string body) {
  Response response{status, request.version()};
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

HeadCheck check_head(BridgeState& state, const Request& head, bool announces_body) {
  const auto bad_request = [&head] {
    return json_response(head, http::status::bad_request, json_quote("Bad Request"));
  };
  // Two Host headers could pass the check with the first and reach a handler that reads the
  // second.
  if (head.count(http::field::host) != 1) return {bad_request()};
  const std::string_view target = head.target();
  const auto credentials = credentials_of(head);
  if (target.substr(0, target.find('?')) == "/auth") {
    // A sign-in takes no body; one owed would let a caller without the secret hold the connection
    // for as long as it takes to come.
    if (announces_body) return {bad_request()};
    if (state.gate->same_origin(credentials)) return {};
  } else if (state.gate->admits(credentials)) {
    return {.shown = true};
  }
  return {unauthorized(head)};
}

namespace {

Answering start_answer(BridgeState& state, Request& request) {
  const std::string_view target = request.target();
  const size_t query_start = target.find('?');
  const std::string_view path = target.substr(0, query_start);
  const std::string_view query =
      query_start == std::string::npos ? "" : target.substr(query_start + 1);
  if (path == "/auth") return {answer_auth(state, request, query)};
  if (path.starts_with(kCallPrefix)) {
    return start_call(state, request, path.substr(kCallPrefix.size()));
  }
  if (path == "/asset") return {answer_asset(state, request, query)};
  return {answer_page(state, request, path)};
}

}  // namespace

asio::awaitable<Response> answer_request(BridgeState& state, Request request) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  Answering answering;
  {
    // Not held across a suspension: the coroutine may resume on another thread.
    const std::shared_lock serving(state.serving);
    if (state.detached) {
      Response gone = json_response(request, http::status::service_unavailable,
                                    json_quote("Service Unavailable"));
      gone.keep_alive(false);
      answering.response = std::move(gone);
    } else {
      answering = start_answer(state, request);
    }
  }
  if (answering.response) co_return std::move(*answering.response);
  // A direct command has answered already: taken without a wait, which would resume the
  // connection later and perhaps on another thread.
  AnswerSlot& slot = *answering.answer;
  std::shared_ptr<AnswerChannel> channel;
  {
    const std::lock_guard lock(slot.mutex);
    if (slot.answer) co_return answer_to_response(request, std::move(*slot.answer));
    channel = slot.channel = std::make_shared<AnswerChannel>(executor, 1);
  }
  co_return answer_to_response(request, co_await channel->async_receive(asio::use_awaitable));
}

}  // namespace fernwick::shell
