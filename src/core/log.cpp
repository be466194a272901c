#include "core/log.h"

#include <map>
#include <mutex>
#include <string>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "core/error.h"
#include "core/log_file_sink.h"
#include "core/log_text.h"

namespace fernwick::log {
namespace {

/// "%*": the level in capitals, with critical folded into ERROR.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm& /*time*/,
              spdlog::memory_buf_t& dest) override {
    const std::string_view name = level_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }

 private:
  static std::string_view level_name(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::trace: return "TRACE";
      case spdlog::level::debug: return "DEBUG";
      case spdlog::level::info: return "INFO";
      case spdlog::level::warn: return "WARN";
      default: return "ERROR";
    }
  }
};

/// "%q": the message, on its one line (log_text.h).
class OneLineMessageFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm& /*time*/,
              spdlog::memory_buf_t& dest) override {
    append_one_line(dest, std::string_view(msg.payload.data(), msg.payload.size()));
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<OneLineMessageFlag>();
  }
};

/// Every logger writes to this one fan-out sink, so outputs installed later reach loggers
/// made earlier.
struct Outputs {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> file;
  std::shared_ptr<spdlog::sinks::sink> stdout_sink;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Outputs& outputs() {
  // Never destroyed: threads and static destructors may still log while the process exits.
  static Outputs* instance = new Outputs;
  return *instance;
}

std::string target_of(std::string_view module_path) {
  std::string target(kProductName);
  if (!module_path.empty()) {
    target += "::";
    target += module_path;
  }
  return target;
}

}  // namespace

spdlog::logger& logger(std::string_view module_path) {
  auto& out = outputs();
  const std::string target = target_of(module_path);
  std::lock_guard lock(out.mutex);
  auto found = out.loggers.find(target);
  if (found == out.loggers.end()) {
    auto made = std::make_shared<spdlog::logger>(target, out.fan_out);
    made->set_level(spdlog::level::info);
    found = out.loggers.emplace(target, std::move(made)).first;
  }
  return *found->second;
}

std::unique_ptr<spdlog::formatter> make_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<LevelFlag>('*');
  formatter->add_flag<OneLineMessageFlag>('q');
  formatter->set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %q");
  return formatter;
}

namespace {

// The log file in `folder`, or none (and why) when the folder or the file cannot be made.
std::shared_ptr<LogFileSink> open_log_file(const std::filesystem::path& folder,
                                           std::string& failure) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    failure = "Failed to create log folder " + folder.string() + ": " + ec.message();
    return nullptr;
  }
  try {
    return std::make_shared<LogFileSink>(folder / (std::string(kProductName) + ".log"),
                                         kLogFileLimit);
  } catch (const Error& e) {
    failure = e.what();
    return nullptr;
  }
}

}  // namespace

void init(const std::filesystem::path& folder, std::shared_ptr<spdlog::sinks::sink> console) {
  std::string failure;
  auto file = open_log_file(folder, failure);
  if (file) file->set_formatter(make_formatter());
  if (!console) console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  console->set_formatter(make_formatter());
  {
    auto& out = outputs();
    std::lock_guard lock(out.mutex);
    if (out.file) out.fan_out->remove_sink(out.file);
    if (out.stdout_sink) out.fan_out->remove_sink(out.stdout_sink);
    out.file = std::move(file);
    out.stdout_sink = std::move(console);
    if (out.file) out.fan_out->add_sink(out.file);
    out.fan_out->add_sink(out.stdout_sink);
  }
  // Whatever is in the way of the log file is the user's to clear; the launcher runs on
  // without it rather than not at all.
  if (!failure.empty()) logger("").error("{}; logging to the standard output only", failure);
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  sink->set_formatter(make_formatter());
  outputs().fan_out->add_sink(std::move(sink));
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  outputs().fan_out->remove_sink(sink);
}

}  // namespace fernwick::log
