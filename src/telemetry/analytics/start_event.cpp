/*
 * Gathers facts about the machine and posts them as one start event. The processor, disk and
 * memory report comes first, then the graphics adapter, the IP information and the device id, and
 * the request goes out last. A missing processor, IP result or id ends the work with a warning,
 * while a failed adapter search does not. The public coroutine wraps all this, logs standard
 * exceptions and then signals the end of the stage.
 */
#include "telemetry/analytics/start_event.h"

#include "core/log.h"
#include "core/runtime.h"
#include "net/http/request.h"
#include "telemetry/analytics/analytics_log.h"
#include "telemetry/analytics/hardware_id.h"

namespace fernwick::telemetry::analytics {
namespace {

// The event's work; the stage is marked by the caller whatever happens here.
boost::asio::awaitable<void> send_event(const AnalyticsWiring& wiring) {
  if (!wiring.telemetry_enabled()) co_return;
  std::optional<HardwareReport> hardware;
  std::optional<platform::CpuFacts> cpu;
  // The task writes through references into this coroutine's locals, so it must be awaited before
  // they are read.
  auto collecting = run_blocking("analytics hardware report", [&] {
    // The facts are kept beside the report because the device id needs the physical core count,
    // and the report carries only the logical one.
    cpu = platform::read_cpu_facts(wiring.sources.cpuinfo);
    hardware = collect_hardware(wiring);
  });
  co_await std::move(collecting);
  if (!hardware || !cpu) {
    analytics_log().warn("analytics: no CPU info available, skipping hardware report");
    co_return;
  }
  // The adapter is looked for on its own: when that fails the report goes on with the default
  // adapter.
  GpuAdapter gpu;
  try {
    auto detecting =
        run_blocking("analytics GPU detection", [&] { return wiring.detect_gpus(wiring.sources); });
    // The await stays inside the try because a detection failure surfaces here; further out it
    // would cost the whole event.
    gpu = co_await std::move(detecting);
  } catch (const std::exception& failure) {
    analytics_log().warn("analytics: GPU detection task failed: {}", failure.what());
    gpu = GpuAdapter{};
  }
  hardware->gpu = {gpu.vendor, gpu.name, gpu.memory_mib};
  const auto ip = co_await wiring.ip_info();
  if (!ip) {
    analytics_log().warn("analytics: no IP info, skipping the start event");
    co_return;
  }
  auto id = hardware_id(platform::read_machine_id(wiring.sources.machine_id), cpu->physical_cores,
                        wiring.device_id_key);
  if (!id) {
    analytics_log().warn("analytics: {}", id.error());
    co_return;
  }
  AnalyticsEvent event;
  // Values are matched to LauncherStartData by position. Most neighbours are strings, so swapping
  // two of them would still compile but send them under the wrong names.
  event.data = {wiring.launcher_version,
                wiring.os_description(),
                *id,
                ip->ip,
                *hardware,
                ip->country,
                wiring.beta_channel() ? "beta" : "stable"};
  auto options = net::http::new_request_options("POST", wiring.event_address);
  options.context = "analytics event";
  options.client = wiring.client;
  options.with_json_body(event);
  try {
    co_await net::http::request_no_content(std::move(options));
  } catch (const std::exception& failure) {
    analytics_log().warn("analytics: failed to send event: {}", failure.what());
  }
}

}  // namespace

std::optional<HardwareReport> collect_hardware(const AnalyticsWiring& wiring) {
  const auto cpu = platform::read_cpu_facts(wiring.sources.cpuinfo);
  if (!cpu) return std::nullopt;
  HardwareReport report;
  report.cpu = {cpu_type(cpu->vendor_id), cpu->brand, cpu->logical, cpu->mhz};
  const auto disks = platform::mounted_disk_space(wiring.sources.mounts);
  // Whole MiB only: 1,572,864 bytes, or 1.5 MiB, is reported as 1.
  report.drive_space = {to_mib(disks.total_bytes), to_mib(disks.free_bytes)};
  report.ram = std::to_string(to_mib(wiring.total_memory_bytes()));
  return report;
}

// The wiring is held by reference across suspensions, so the caller must keep it alive until the
// coroutine finishes.
boost::asio::awaitable<void> send_analytics_start_event(const AnalyticsWiring& wiring) {
  try {
    co_await send_event(wiring);
  } catch (const std::exception& failure) {
    analytics_log().warn("analytics: {}", failure.what());
  }
  // Placed after the try so that early returns and logged failures reach it as well as a sent
  // event.
  wiring.start_event_done();
}

}  // namespace fernwick::telemetry::analytics
