// Heads as feeds and lobbies ask for them, dozens at a time:
// - 50 get_player_head calls through the bridge of the built launcher (headless, in a home of
//   its own), each served from the head cache, over one keep-alive connection;
// - 50 cold renders of different 64×64 skins at sizes 64 and 512 (decode, crop, blend, scale,
//   encode), in process.
//
// usage: skins_bench [path to fernwick]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "skins/images/head_render.h"
#include "support/bridge_launcher.h"
#include "util/image/png_encoder.h"

namespace {

namespace fs = std::filesystem;
using namespace fernwick;
using Clock = std::chrono::steady_clock;

constexpr int kHeads = 50;

// A 64×64 skin of random pixels, the hat layer half transparent so the blend does its work.
std::string random_skin(std::mt19937& random) {
  util::image::RgbaImage skin{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
  for (std::size_t i = 0; i < skin.rgba.size(); ++i) {
    skin.rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 128 + random() % 128 : random());
  }
  return util::image::encode_png(skin);
}

struct Figures {
  double median_ms;
  double max_ms;
  double mean_ms;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double m : ms) total += m;
  return {ms[ms.size() / 2], ms.back(), total / static_cast<double>(ms.size())};
}

template <class F>
double time_ms(F&& f) {
  const auto begin = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time and processor time of each render: on a busy machine the first also counts the
// time the thread waited for a processor.
std::pair<Figures, Figures> cold_renders(const std::vector<std::string>& skins, unsigned size) {
  std::vector<double> wall;
  std::vector<double> cpu;
  std::size_t bytes = 0;
  for (const std::string& skin : skins) {
    const double started = thread_cpu_ms();
    wall.push_back(time_ms([&] { bytes += skins::images::render_head(skin, size).size(); }));
    cpu.push_back(thread_cpu_ms() - started);
  }
  if (bytes == 0) std::abort();
  return {figures(wall), figures(cpu)};
}

Figures cached_heads(const std::string& binary, const std::vector<std::string>& skins) {
  const fs::path home = fs::temp_directory_path() / "fernwick-skins-bench";
  boost::asio::io_context io;
  bench::Started launcher = bench::start(io, binary, home);
  const fs::path heads = home / ".fernwick" / "cache" / "heads";
  fs::create_directories(heads);
  for (int i = 0; i < kHeads; ++i) {
    std::ofstream(heads / ("player-" + std::to_string(i) + "_64.png"), std::ios::binary)
        << skins::images::render_head(skins[static_cast<std::size_t>(i)], 64);
  }
  bench::Client client(launcher.bridge);
  client.call("get_player_head", R"({"uuid":"player-0"})");  // the connection's first call
  std::vector<double> ms;
  for (int i = 0; i < kHeads; ++i) {
    const std::string payload = R"({"uuid":"player-)" + std::to_string(i) + "\"}";
    std::string answer;
    ms.push_back(time_ms([&] { answer = client.call("get_player_head", payload); }));
    if (!answer.starts_with("\x89PNG")) {
      std::fprintf(stderr, "get_player_head answered %s\n", answer.c_str());
      std::exit(1);
    }
  }
  bench::stop(launcher);
  fs::remove_all(home);
  return figures(ms);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : FERNWICK_BINARY;
  std::mt19937 random(27);
  std::vector<std::string> skins;
  for (int i = 0; i < kHeads; ++i) skins.push_back(random_skin(random));

  const Figures cached = cached_heads(binary, skins);
  for (const unsigned size : {64u, 512u}) {
    const auto [wall, cpu] = cold_renders(skins, size);
    std::printf(
        "cold render of a 64x64 skin, size %u: median %.3f ms (processor %.3f ms), max %.3f ms "
        "(processor %.3f ms)\n",
        size, wall.median_ms, cpu.median_ms, wall.max_ms, cpu.max_ms);
  }
  std::printf(
      "get_player_head through the bridge, cached (%d calls): median %.3f ms, mean %.3f "
      "ms, max %.3f ms\n",
      kHeads, cached.median_ms, cached.mean_ms, cached.max_ms);
  return 0;
}
