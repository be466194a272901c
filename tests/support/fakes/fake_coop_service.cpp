#include "support/fakes/fake_coop_service.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace fernwick::test {
namespace {

using nlohmann::json;

// The lobby's runtime as the service records it from the host's: its kind decided by what the
// host runs, absent parts filled in.
json lobby_runtime_of(const std::string& body) {
  json runtime = {{"mc_version", "1.20.1"}};
  const auto request = json::parse(body, nullptr, false);
  if (request.is_object() && request.contains("runtime")) runtime = request["runtime"];
  const bool modpack = runtime.contains("modpack") && !runtime["modpack"].is_null();
  const bool loader = runtime.contains("loader") && !runtime["loader"].is_null() &&
                      runtime["loader"].value("type", "vanilla") != "vanilla";
  runtime["kind"] = modpack ? "modpack" : loader ? "loader" : "vanilla";
  if (!runtime.contains("loader")) runtime["loader"] = nullptr;
  if (!runtime.contains("modpack")) runtime["modpack"] = nullptr;
  if (!runtime.contains("mods")) runtime["mods"] = json::array();
  return runtime;
}

// The created lobby's answer, as the service writes it.
std::string created_lobby(const std::string& session_id, const json& runtime) {
  return fmt::format(
      R"({{"session_id":"{0}","host_token":"host-secret-{0}","invite_url":"https://fernwick.app/join/{0}",)"
      R"("connect":{{"host":"{0}.play.fernwick.app","port":25565}},)"
      R"("tunnel_control_url":"wss://api.fernwick.app/api/v1/coop/tunnel/{0}",)"
      R"("runtime":{1},"max_players":8}})",
      session_id, runtime.dump());
}

}  // namespace

FakeCoopService::FakeCoopService() : rest_({.threads = 4}) {
  rest_.on("*", std::string(kPrefix) + "/*").reply_with([this](const RecordedRequest& request) {
    return answer(request);
  });
  socket_.on_connection([this](FakeWebSocketPeer& peer) {
    auto subscribe = peer.read();
    if (!subscribe) return;
    int number = 0;
    {
      std::lock_guard lock(mutex_);
      subscribes_.push_back(*subscribe);
      number = next_connection_++;
      queues_[number];
      changed_.notify_all();
    }
    for (;;) {
      Command command;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || !queues_[number].empty(); });
        if (stopping_) break;
        command = std::move(queues_[number].front());
        queues_[number].pop_front();
      }
      if (command.kind == Command::Kind::kText) {
        peer.send_text(command.text);
        continue;
      }
      if (command.kind == Command::Kind::kClose) {
        peer.close(command.code);
      } else {
        peer.drop();
      }
      break;
    }
    std::lock_guard lock(mutex_);
    queues_.erase(number);
  });
}

FakeCoopService::~FakeCoopService() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

std::string FakeCoopService::host_map_text() const {
  return fmt::format("https://api.fernwick.app={};wss://api.fernwick.app={}", rest_.url(""),
                     socket_.url(""));
}

void FakeCoopService::put_lobby(const std::string& session_id, std::string lobby_info_json) {
  std::lock_guard lock(mutex_);
  lobbies_[session_id] = std::move(lobby_info_json);
}

bool FakeCoopService::has_lobby(const std::string& session_id) const {
  std::lock_guard lock(mutex_);
  return lobbies_.contains(session_id);
}

void FakeCoopService::broadcast(Command command) {
  std::lock_guard lock(mutex_);
  for (auto& [number, queue] : queues_) queue.push_back(command);
  changed_.notify_all();
}

void FakeCoopService::set_join_answer(std::string join_result_json) {
  std::lock_guard lock(mutex_);
  join_answer_ = std::move(join_result_json);
}

void FakeCoopService::push(const std::string& text) { broadcast({Command::Kind::kText, text, 0}); }

void FakeCoopService::close_all(std::uint16_t code) {
  broadcast({Command::Kind::kClose, {}, code});
}

void FakeCoopService::drop_all() { broadcast({Command::Kind::kDrop, {}, 0}); }

std::vector<std::string> FakeCoopService::subscribes() const {
  std::lock_guard lock(mutex_);
  return subscribes_;
}

bool FakeCoopService::wait_subscribed(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return subscribes_.size() >= count; });
}

std::vector<std::string> FakeCoopService::calls() const {
  std::vector<std::string> out;
  for (const auto& request : rest_.requests()) {
    out.push_back(request.method + " " + request.path.substr(kPrefix.size()));
  }
  return out;
}

FakeResponse FakeCoopService::answer(const RecordedRequest& request) {
  const std::string path = request.path.substr(kPrefix.size());
  std::lock_guard lock(mutex_);
  if (request.method == "GET" && path == "/lobbies/health") return FakeResponse::json("{}");
  if (request.method == "POST" && path == "/lobbies") {
    const auto id = fmt::format("lobby{:06}", ++next_lobby_);
    const auto runtime = lobby_runtime_of(request.body);
    lobbies_[id] = fmt::format(
        R"({{"session_id":"{0}","status":"WAITING","runtime":{1},"host_name":"Host","player_count":1,"connect":{{"host":"{0}.play.fernwick.app","port":25565}}}})",
        id, runtime.dump());
    return FakeResponse::json(created_lobby(id, runtime), 201);
  }
  const auto rest = path.substr(std::string_view("/lobbies/").size());
  const auto slash = rest.find('/');
  const auto id = rest.substr(0, slash);
  const auto action = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  auto lobby = lobbies_.find(id);
  if (lobby == lobbies_.end()) return FakeResponse::status_only(404);
  if (request.method == "GET" && action.empty()) return FakeResponse::json(lobby->second);
  if (request.method == "DELETE" && action.empty()) {
    lobbies_.erase(lobby);
    return FakeResponse::status_only(204);
  }
  if (request.method == "POST" && action == "join") {
    return FakeResponse::json(join_answer_);
  }
  if (request.method == "POST" &&
      (action == "leave" || action == "heartbeat" || action == "kick")) {
    return FakeResponse::status_only(204);
  }
  return FakeResponse::status_only(404);
}

}  // namespace fernwick::test
